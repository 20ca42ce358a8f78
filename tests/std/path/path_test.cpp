/*
 * Checks path parsing, comparison, editing and formatting, mostly with tables of inputs and
 * expected text. Components are flattened into strings joined by bars, so a whole sequence is
 * compared at once and read from both ends. A second, deliberately simple parser, `model_of`,
 * predicts the results for thousands of generated paths and must follow the same rules as the
 * tables. The last test alone touches the file system, inside a temporary directory.
 */
#include "std/src/path/path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/support.h"

namespace {

using kelp::std::path::Component;
using kelp::std::path::Path;
using kelp::std::path::PathBuf;
using namespace kelp::prelude;

// A path from a C string of the tables.
Path P(const char* s) { return Path::from_bytes({reinterpret_cast<const u8*>(s), std::strlen(s)}); }

// The components as text: "/" for the root, "." and ".." for the others, names as they are.
std::string joined(std::vector<std::string> parts) {
    // The bar goes before every part but the first, so an empty last part shows up as a trailing
    // bar.
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? "|" : "") + parts[i];
    return out;
}

std::string text(kelp::std::ffi::os_str::OsStr s) {
    // The length is passed explicitly, so the text is copied in full without relying on a
    // terminating zero.
    return std::string(reinterpret_cast<const char*>(s.as_bytes().data()), s.len());
}

std::string forwards(Path p) {
    std::vector<std::string> parts;
    for (Component c : p.components()) parts.push_back(text(c.as_os_str()));
    return joined(parts);
}

std::string backwards(Path p) {
    std::vector<std::string> parts;
    auto it = p.components();
    // Inserting at the front restores reading order, so the result can be compared directly with
    // that of `forwards`.
    for (auto c = it.next_back(); c.is_some(); c = it.next_back()) parts.insert(parts.begin(), text(c->as_os_str()));
    return joined(parts);
}

// The marker keeps a missing value apart from one that is present but empty, as the extension of
// "data." is.
std::string opt(Option<kelp::std::ffi::os_str::OsStr> s) { return s.is_some() ? text(*s) : "<none>"; }
std::string opt(Option<Path> p) { return p.is_some() ? text(p->as_os_str()) : "<none>"; }

TEST(Path, ComponentsFromEitherEnd) {
    // One expected list serves both directions. "./." is the telling row: read from the back, the
    // last dot must be skipped and the leading one still delivered, giving a single ".".
    struct Case {
        const char* path;
        const char* parts;
    } cases[] = {
        {"", ""},
        {"/", "/"},
        {"a//b/./c/", "a|b|c"},
        {"./a", ".|a"},
        {".", "."},
        {"./", "."},
        {"./.", "."},
        {"a/..", "a|.."},
        {"/a/b", "/|a|b"},
        {"//a", "/|a"},
        {"/./a", "/|a"},
        {"a/./../b", "a|..|b"},
        {"../..", "..|.."},
        {".a/.", ".a"},
        {"...", "..."},
        {"/..", "/|.."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(forwards(P(c.path)), c.parts);
        EXPECT_EQ(backwards(P(c.path)), c.parts);
    }
}

TEST(Path, MixedDirectionsNeverYieldAComponentTwice) {
    for (const char* p : {"/a/b/c/d", "./a/b/", "a//b//c", "/", ".", "a", "../x/./y/"}) {
        SCOPED_TRACE(p);
        std::string all = forwards(P(p));
        // Alternate ends; the front half and the reversed back half together give every component.
        for (int first_back = 0; first_back < 2; ++first_back) {
            auto it = P(p).components();
            std::vector<std::string> front, back;
            // Ends swap on each step. For "/a/b/c/d" starting at the front, `front` collects "/",
            // "a", "b" and `back` collects "d", "c"; appending `back` reversed restores all five
            // in order.
            for (bool from_back = first_back;; from_back = !from_back) {
                auto c = from_back ? it.next_back() : it.next();
                if (c.is_none()) break;
                (from_back ? back : front).push_back(text(c->as_os_str()));
            }
            // The loop stops when one end runs dry, so the other must be dry too, and asking again
            // must not bring anything back.
            EXPECT_TRUE(it.next().is_none() && it.next_back().is_none());
            front.insert(front.end(), back.rbegin(), back.rend());
            EXPECT_EQ(joined(front), all);
        }
    }
}

TEST(Path, AsPathOfTheRemainingComponents) {
    auto it = Path("/a/b//./c/").components();
    // A trailing slash is trimmed while the inner "//./" stays as written, because the result is a
    // slice of the original text.
    EXPECT_EQ(text(it.as_path().as_os_str()), "/a/b//./c");
    (void)it.next();
    EXPECT_EQ(text(it.as_path().as_os_str()), "a/b//./c");
    (void)it.next_back();
    // Taking "c" from the back also drops the separators and the dot before it, so "a/b//./c"
    // shrinks to "a/b".
    EXPECT_EQ(text(it.as_path().as_os_str()), "a/b");
    (void)it.next();
    EXPECT_EQ(text(it.as_path().as_os_str()), "b");
    (void)it.next();
    EXPECT_EQ(text(it.as_path().as_os_str()), "");
    auto dot = Path("./a").components();
    (void)dot.next();
    EXPECT_EQ(text(dot.as_path().as_os_str()), "a");
}

TEST(Path, ParentFileNameStemAndExtension) {
    // The name is split at its last dot unless that dot comes first: "archive.tar.gz" gives
    // "archive.tar" and "gz", ".profile" has no extension, and "..a" gives "." and "a". A path
    // ending in ".." has a parent but no file name.
    struct Case {
        const char* path;
        const char* parent;
        const char* name;
        const char* stem;
        const char* ext;
    } cases[] = {
        {"/", "<none>", "<none>", "<none>", "<none>"},
        {"", "<none>", "<none>", "<none>", "<none>"},
        {"a", "", "a", "a", "<none>"},
        {"/a", "/", "a", "a", "<none>"},
        {"a/b/", "a", "b", "b", "<none>"},
        {"a/b//", "a", "b", "b", "<none>"},
        {"a/./b", "a", "b", "b", "<none>"},
        {"a/..", "a", "<none>", "<none>", "<none>"},
        {".", "", "<none>", "<none>", "<none>"},
        {"./a", ".", "a", "a", "<none>"},
        {"archive.tar.gz", "", "archive.tar.gz", "archive.tar", "gz"},
        {".profile", "", ".profile", ".profile", "<none>"},
        {"data.", "", "data.", "data", ""},
        {"x/..a", "x", "..a", ".", "a"},
        {"...", "", "...", "..", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Path p = P(c.path);
        EXPECT_EQ(opt(p.parent()), c.parent);
        EXPECT_EQ(opt(p.file_name()), c.name);
        EXPECT_EQ(opt(p.file_stem()), c.stem);
        EXPECT_EQ(opt(p.extension()), c.ext);
    }
}

// A plain model of the component rules: one root for any number of leading slashes, empty and
// "." pieces dropped except a leading ".", ".." kept; the file name is the last component when
// it is a normal one, split at its last dot unless the dot is the name's first byte.
struct Model {
    // Defaults use the same marker as `opt`, so model and real results compare as plain strings.
    std::string parts, stem = "<none>", ext = "<none>";
};

// Splits the text at slashes by hand, sharing no parsing code with `Path`, so an error in one is
// unlikely to be hidden by the other.
Model model_of(const std::string& path) {
    std::vector<std::string> parts;
    size_t i = 0;
    if (!path.empty() && path[0] == '/') {
        parts.push_back("/");
        while (i < path.size() && path[i] == '/') ++i;
    }
    bool first = true;
    // The bound includes the end position, where the piece is empty and is dropped; `i` then
    // becomes one more than the size and the loop ends.
    while (i <= path.size()) {
        size_t end = path.find('/', i);
        if (end == std::string::npos) end = path.size();
        std::string piece = path.substr(i, end - i);
        // A "." survives only as the very first piece of a path without a root: "./a" keeps it,
        // while "/./a" does not because `parts` already holds "/".
        if (piece == "." ? first && parts.empty() : !piece.empty()) parts.push_back(piece);
        first = false;
        i = end + 1;
    }
    Model m;
    m.parts = joined(parts);
    // Only an ordinary name can be split; a root, "." or ".." at the end leaves both markers in
    // place.
    if (!parts.empty() && parts.back() != "/" && parts.back() != "." && parts.back() != "..") {
        const std::string& name = parts.back();
        size_t dot = name.rfind('.');
        if (dot == std::string::npos || dot == 0) {
            m.stem = name;
        } else {
            // For "x.tar.gz" the last dot is at index 5, giving the stem "x.tar" and the extension
            // "gz".
            m.stem = name.substr(0, dot);
            m.ext = name.substr(dot + 1);
        }
    }
    return m;
}

TEST(Path, RandomPathsFollowTheComponentModel) {
    // Holds 19 entries, the number passed to `next` when a piece is picked; change both together.
    const char* pieces[] = {"a", "b", "bin", "..", ".", "", ".hidden", "x.tar.gz", "archive.tar", "c.d.e", "a..b",
                            "README", "é.txt", "sp ace", "v1.2", ".x.y", "data.", "...", "..a"};
    // A fixed seed generates the same paths on every run, so a failure can be reproduced.
    unsigned seed = 20240611;
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        // Takes the upper bits, since the low bits of such a generator repeat after short cycles.
        // The result lies between 0 and n - 1, so `n` must not be zero.
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string path;
        // Draws 0 to 5 pieces; the count is fixed before the loop so that later draws do not
        // change it.
        for (unsigned k = 0, n = next(6); k < n; ++k) path += (k ? "/" : "") + std::string(pieces[next(19)]);
        // Draws of 0 and 1 add no slash, 2 adds one and 3 adds two, so both relative paths and
        // repeated root slashes occur.
        for (unsigned k = next(4); k-- > 1;) path = "/" + path;
        if (next(5) == 0) path += "/";
        SCOPED_TRACE(path);
        Model m = model_of(path);
        Path p = P(path.c_str());
        // Assertions stop at the first mismatch, and the trace above names the path that caused
        // it.
        ASSERT_EQ(forwards(p), m.parts);
        ASSERT_EQ(backwards(p), m.parts);
        ASSERT_EQ(opt(p.file_stem()), m.stem);
        ASSERT_EQ(opt(p.extension()), m.ext);
    }
}

TEST(Path, AncestorsEndAfterTheRootOrTheEmptyPath) {
    auto names = [](Path p) {
        std::vector<std::string> out;
        for (Path a : p.ancestors()) out.push_back(text(a.as_os_str()));
        return joined(out);
    };
    // The first ancestor is the path exactly as given, trailing slash included; the following ones
    // are trimmed.
    EXPECT_EQ(names("/a/b/"), "/a/b/|/a|/");
    // The trailing bar stands for a last, empty ancestor, where a relative path ends instead of at
    // a root.
    EXPECT_EQ(names("a/b"), "a/b|a|");
    EXPECT_EQ(names("../x"), "../x|..|");
}

TEST(Path, PrefixMatching) {
    Path p("/usr/lib");
    EXPECT_TRUE(p.starts_with("/usr"));
    EXPECT_TRUE(p.starts_with("/usr/"));
    EXPECT_TRUE(p.starts_with(""));
    // Matching goes by whole components, so "/us" is no prefix of "/usr" although its characters
    // agree; "ib" fails at the other end for the same reason.
    EXPECT_FALSE(p.starts_with("/us"));
    EXPECT_FALSE(p.starts_with("usr"));
    EXPECT_FALSE(p.starts_with("/usr/lib/x"));
    EXPECT_TRUE(p.ends_with("lib"));
    EXPECT_TRUE(p.ends_with("usr/lib"));
    EXPECT_TRUE(p.ends_with("/usr/lib"));
    EXPECT_FALSE(p.ends_with("ib"));
    EXPECT_EQ(opt(Option<Path>(p.strip_prefix("/usr").unwrap())), "lib");
    EXPECT_EQ(opt(Option<Path>(p.strip_prefix("/usr/lib/").unwrap())), "");
    // The prefix matches despite the doubled slash, and the "." and the slashes around "c" do not
    // remain in the result.
    EXPECT_EQ(opt(Option<Path>(Path("/a//b/./c/").strip_prefix("/a/b").unwrap())), "c");
    auto miss = p.strip_prefix("lib");
    ASSERT_TRUE(miss.is_err());
    EXPECT_EQ(KELP_FORMAT("{}", miss.error()).view(), "prefix not found");
}

TEST(PathBuf, PushPopAndSetters) {
    // `op` picks the call and `arg` its operand. An absolute argument replaces the whole path, a
    // path ending in ".." gains a name instead of losing one, and a refused extension leaves the
    // buffer as it was.
    struct Case {
        const char* start;
        const char* op;  // "push", "pop", "name", "ext"
        const char* arg;
        const char* result;
        bool returned;
    } cases[] = {
        {"/etc", "push", "passwd", "/etc/passwd", true},
        {"/etc", "push", "/bin", "/bin", true},
        {"/etc/", "push", "x", "/etc/x", true},
        {"", "push", "x", "x", true},
        {"a", "push", "", "a/", true},
        {"a/b/c", "pop", "", "a/b", true},
        {"a/b//", "pop", "", "a", true},
        {"a", "pop", "", "", true},
        {"/a", "pop", "", "/", true},
        {"/", "pop", "", "/", false},
        {"", "pop", "", "", false},
        {"a/b", "name", "x", "a/x", true},
        {"a/..", "name", "x", "a/../x", true},
        {"a/b", "name", "/abs", "/abs", true},
        {"", "name", "x", "x", true},
        {"a/b.txt", "ext", "", "a/b", true},
        {"a/b.tar", "ext", "gz", "a/b.gz", true},
        {"a/b", "ext", "rs", "a/b.rs", true},
        {"a/.profile", "ext", "bak", "a/.profile.bak", true},
        {"a/b/", "ext", "x", "a/b.x", true},
        {"/", "ext", "gz", "/", false},
        {"a/..", "ext", "gz", "a/..", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.op + " " + c.arg);
        PathBuf b = PathBuf::from(P(c.start));
        // Stays true for "push" and "name", whose calls give no result to check; those rows
        // therefore expect true.
        bool r = true;
        std::string op = c.op;
        if (op == "push") b.push(P(c.arg));
        if (op == "pop") r = b.pop();
        if (op == "name") b.set_file_name(P(c.arg).as_os_str());
        if (op == "ext") r = b.set_extension(P(c.arg).as_os_str());
        EXPECT_EQ(text(b.as_os_str()), c.result);
        EXPECT_EQ(r, c.returned);
    }
}

TEST(PathBuf, ArgumentsViewingTheBufferItself) {
    PathBuf b = PathBuf::from(Path("dir/name.ext"));
    b.reserve(1000);  // no growth would move the block; the views must still not be overwritten
    b.push(b->file_name().unwrap());
    EXPECT_EQ(text(b.as_os_str()), "dir/name.ext/name.ext");
    // The stem views the very bytes that are cut off before the new name is written, so they must
    // be preserved: "name.ext" becomes "name".
    b.set_file_name(b->file_stem().unwrap());
    EXPECT_EQ(text(b.as_os_str()), "dir/name.ext/name");
    PathBuf c = PathBuf::from(Path("a.b/c"));
    // The argument comes from the directory part: the parent "a.b" has the extension "b", which
    // turns "c" into "c.b".
    c.set_extension(c->parent().unwrap().extension().unwrap());
    EXPECT_EQ(text(c.as_os_str()), "a.b/c.b");
    PathBuf d = PathBuf::from(Path("x/y"));
    d.shrink_to_fit();  // here the push must grow, moving the block the view points into
    d.push(d.as_path());
    EXPECT_EQ(text(d.as_os_str()), "x/y/x/y");
}

TEST(Path, CopiesAndConversions) {
    Path p("a/b.c");
    PathBuf joined_buf = p.join("d");
    EXPECT_EQ(text(joined_buf.as_os_str()), "a/b.c/d");
    EXPECT_EQ(text(p.with_file_name(Path("x").as_os_str()).as_os_str()), "a/x");
    EXPECT_EQ(text(p.with_extension(Path("e").as_os_str()).as_os_str()), "a/b.e");
    EXPECT_EQ(opt(joined_buf->parent()), "a/b.c");
    // Cloned because the conversion consumes its source, and `joined_buf` is still needed for the
    // comparison after the round trip.
    Box<Path> boxed = joined_buf.clone().into_boxed_path();
    PathBuf back = std::move(boxed).into_path_buf();
    EXPECT_EQ(back, joined_buf);
    // Equality works on components, so repeated and trailing slashes do not count, but a root
    // does.
    EXPECT_TRUE(Path("a//b/") == Path("a/b"));
    EXPECT_FALSE(Path("a/b") == Path("a/c"));
    EXPECT_FALSE(Path("/a") == Path("a"));
    EXPECT_TRUE(Path("a/b") < Path("a/c"));
    // When one path is the beginning of the other, the shorter one sorts first.
    EXPECT_TRUE(Path("a") < Path("a/b"));
    EXPECT_TRUE(Path("/") < Path("a"));
    EXPECT_TRUE(Path("a/b").is_relative());
    EXPECT_TRUE(Path("/a").is_absolute() && Path("/a").has_root());
}

TEST(Path, DisplayAndDebugForms) {
    // 0xFF can never occur in valid UTF-8, and the quote needs escaping only in the debug form.
    const u8 bad[] = {'a', '/', 0xFF, '"'};
    Path p = Path::from_bytes(bad);
    // Display replaces the bad byte with U+FFFD, the three bytes EF BF BD, and so loses it; debug
    // output spells it as \xFF.
    EXPECT_EQ(KELP_FORMAT("{}", p.display()).view(), "a/\xEF\xBF\xBD\"");
    EXPECT_EQ(KELP_FORMAT("{:?}", p).view(), "\"a/\\xFF\\\"\"");
    EXPECT_EQ(KELP_FORMAT("{:?}", p.display()).view(), "\"a/\\xFF\\\"\"");
    EXPECT_EQ(KELP_FORMAT("{:?}", PathBuf::from(Path("x"))).view(), "\"x\"");
    EXPECT_EQ(KELP_FORMAT("{:?}", Path("/a/./b").components()).view(),
              "Components([RootDir, Normal(\"a\"), Normal(\"b\")])");
    EXPECT_EQ(KELP_FORMAT("{:?}", Path("./..").components()).view(), "Components([CurDir, ParentDir])");
    EXPECT_EQ(KELP_FORMAT("{:?}", Path("/a").iter()).view(), "Iter([\"/\", \"a\"])");
    EXPECT_EQ(KELP_FORMAT("{:?}", Path("a/b").ancestors()).view(), "Ancestors { next: Some(\"a/b\") }");
    EXPECT_EQ(KELP_FORMAT("{:#?}", Path("a").components()).view(),
              "Components(\n    [\n        Normal(\n            \"a\",\n        ),\n    ],\n)");
    kelp::std::path::PrefixComponent disk(Path("C:").as_os_str(), kelp::std::path::Prefix::disk('C'));
    auto prefix = Component::prefix(disk);
    // 67 is the character code of 'C': the drive is stored as a byte and printed as a number.
    EXPECT_EQ(KELP_FORMAT("{:?}", prefix).view(), "Prefix(PrefixComponent { raw: \"C:\", parsed: Disk(67) })");
    EXPECT_EQ(KELP_FORMAT("{:>6}", Path("ab").display()).view(), "    ab");
}

class PathFs : public kelp_test::TempDir {};

TEST_F(PathFs, FileKindQueriesFollowLinksAndFailQuietly) {
    std::string file = path("f"), dir = path("d"), link = path("l");
    // One check covers both calls: if `open` fails it returns -1, and closing -1 fails as well.
    ASSERT_EQ(::close(::open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600)), 0);
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    // A relative target is resolved from the directory holding the link, so "d" finds its sibling.
    ASSERT_EQ(::symlink("d", link.c_str()), 0);
    EXPECT_TRUE(Path(kelp::str::from_c_str(file.c_str())).is_file());
    EXPECT_FALSE(Path(kelp::str::from_c_str(file.c_str())).is_dir());
    EXPECT_TRUE(Path(kelp::str::from_c_str(link.c_str())).is_dir());
    EXPECT_FALSE(Path(kelp::str::from_c_str(path("missing").c_str())).is_file());
    EXPECT_FALSE(Path(kelp::str::from_c_str(path("missing").c_str())).exists());
    // A zero byte cannot be part of a system path. Were the text cut there, "/" would remain and
    // `exists` would wrongly be true.
    const u8 nul[] = {'/', 0, 'x'};
    EXPECT_FALSE(Path::from_bytes(nul).exists());
}

}  // namespace
