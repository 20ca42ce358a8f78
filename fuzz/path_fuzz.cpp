// Paths of arbitrary bytes: the component walk from the front, from the back and alternating,
// as_path of what is left, parent, file name, stem and extension, prefix and suffix matching,
// and the PathBuf edits (push, pop, set_file_name, set_extension, also with views of the buffer
// itself), against a byte-level reference of the component rules; Display and Debug forms.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_support.h"

using namespace kelp::prelude;
namespace path = kelp::std::path;
using path::Component;
using path::Path;
using path::PathBuf;
using OsStr = kelp::std::ffi::os_str::OsStr;
using CKind = Component::Kind;

namespace {

// Both conversions keep the pointer and length and copy nothing, so address checks on a result
// still speak about the original buffer.
std::string_view sv(std::span<const u8> b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }
std::span<const u8> bytes(std::string_view s) { return {reinterpret_cast<const u8*>(s.data()), s.size()}; }
Path P(std::string_view s) { return Path::from_bytes(bytes(s)); }
OsStr O(std::string_view s) { return OsStr::from_bytes(bytes(s)); }

// One component as the reference or a library walk sees it. The name is a view into the path's
// bytes, so a Comp must not outlive the path.
struct Comp {
    CKind kind;
    std::string_view name;  // Normal only
    size_t begin;           // where its bytes start in the path (0 for RootDir)
    // Leaves `begin` out, because walk() cannot learn it from the library's components and stores
    // 0 there.
    bool operator==(const Comp& o) const { return kind == o.kind && (kind != CKind::Normal || name == o.name); }
};

bool has_root(std::string_view p) { return !p.empty() && p[0] == '/'; }
// A leading "." survives only in a relative path that is "." or starts with "./".
bool cur_dir_first(std::string_view p) { return !has_root(p) && (p == "." || (p.size() >= 2 && p[0] == '.' && p[1] == '/')); }
// Length of the leading root or "." that trim_back must not cut away: 1 for "/a" and "./a", 0 for
// "a", ".a" and "../a".
size_t front_len(std::string_view p) { return has_root(p) || cur_dir_first(p) ? 1 : 0; }

// Splits at '/' and drops empty and "." pieces; ".." is kept and never resolved against the piece
// before it. "/a//./b/.." gives RootDir, "a" at 1, "b" at 6 and ParentDir at 8.
std::vector<Comp> ref_components(std::string_view p) {
    std::vector<Comp> out;
    if (has_root(p)) out.push_back({CKind::RootDir, {}, 0});
    else if (cur_dir_first(p)) out.push_back({CKind::CurDir, {}, 0});
    // In "./a" this lands on the separator, whose empty piece is dropped, so "a" is recorded at 2.
    size_t i = front_len(p);
    // i may equal the size, after a trailing separator or for an empty path. That round sees one
    // empty piece, adds nothing and moves i past the end.
    while (i <= p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string_view::npos) j = p.size();
        std::string_view seg = p.substr(i, j - i);
        if (seg == "..") out.push_back({CKind::ParentDir, {}, i});
        else if (!seg.empty() && seg != ".") out.push_back({CKind::Normal, seg, i});
        i = j + 1;
    }
    return out;
}

// The bytes before `end`, less trailing separators and "." pieces of the body.
std::string_view trim_back(std::string_view p, size_t end) {
    std::string_view q = p.substr(0, end);
    size_t front = front_len(p);
    // Each round removes one droppable last piece together with the separator before it. For
    // "a/./b" cut at 4, "a/./" becomes "a/.", then "a", where the loop stops at a real name.
    while (q.size() > front) {
        std::string_view body = q.substr(front);
        size_t slash = body.rfind('/');
        std::string_view seg = slash == std::string_view::npos ? body : body.substr(slash + 1);
        if (!seg.empty() && seg != ".") break;
        // `slash` counts from the start of the body, so the front length is added back. With no
        // separator left, only the root or leading "." remains.
        q = q.substr(0, slash == std::string_view::npos ? front : front + slash);
    }
    return q;
}

// Whatever precedes the last component, trimmed. "a" has the empty path as its parent, while "/"
// and "" have none, so callers must tell an empty result from a missing one.
std::optional<std::string_view> ref_parent(std::string_view p) {
    auto cs = ref_components(p);
    if (cs.empty()) return std::nullopt;
    const Comp& last = cs.back();
    // RootDir and CurDir are only ever added first, so finding one last means it is the sole
    // component.
    if (last.kind == CKind::RootDir) return std::nullopt;
    if (last.kind == CKind::CurDir) return std::string_view();  // "." alone: nothing before it
    return trim_back(p, last.begin);
}

// Trailing separators and "." do not hide a name, so "a/." still gives "a"; "a/.." ends in
// ParentDir and gives nothing.
std::optional<std::string_view> ref_file_name(std::string_view p) {
    auto cs = ref_components(p);
    if (cs.empty() || cs.back().kind != CKind::Normal) return std::nullopt;
    // The name views p and not the local vector, so it stays valid after cs is gone.
    return cs.back().name;
}

// (stem, extension) of a file name.
std::pair<std::string_view, std::optional<std::string_view>> ref_stem_ext(std::string_view name) {
    // Without this case the split below would give the stem "." and an empty extension.
    if (name == "..") return {name, std::nullopt};
    size_t dot = name.rfind('.');
    // A name whose only dot comes first, such as ".a", is all stem.
    if (dot == std::string_view::npos || dot == 0) return {name, std::nullopt};
    // The last dot decides: "a.b.c" splits into "a.b" and "c". "a." has an extension that is
    // present but empty, which differs from having none.
    return {name.substr(0, dot), name.substr(dot + 1)};
}

// Takes the iterator by value, so check_path can list what remains in the middle of its own walk
// without advancing it. Walking from the back yields the last component first, and the caller has
// to reverse the result.
std::vector<Comp> walk(path::Components it, bool back) {
    std::vector<Comp> out;
    for (;;) {
        Option<Component> c = back ? it.next_back() : it.next();
        if (c.is_none()) break;
        out.push_back({c->kind(), c->kind() == CKind::Normal ? sv(c->as_os_str().as_bytes()) : std::string_view(), 0});
    }
    return out;
}

// An absolute argument replaces the buffer. Otherwise one separator is added unless the buffer is
// empty or already ends in one, so pushing "" onto "a" gives "a/".
std::string ref_push(std::string buf, std::string_view p) {
    if (has_root(p)) return std::string(p);
    if (!buf.empty() && buf.back() != '/') buf += '/';
    return buf + std::string(p);
}

// The order of the in.take calls decides what each input byte controls, so moving one changes what
// a stored input exercises.
void check_path(std::string_view p, fuzz::Input& in) {
    Path path = P(p);
    auto want = ref_components(p);
    auto fwd = walk(path.components(), false);
    FUZZ_CHECK(fwd == want, "components of %zu bytes: %zu, reference %zu", p.size(), fwd.size(), want.size());
    auto back = walk(path.components(), true);
    std::reverse(back.begin(), back.end());
    FUZZ_CHECK(back == want, "components from the back differ");

    // Alternating ends yield each component once; what is left reads back as its own path.
    auto it = path.components();
    std::vector<Comp> front_part, back_part;
    // One bit per step chooses the end to take from, and the bits repeat after 32 steps.
    uint32_t pattern = in.take<uint32_t>();
    for (int step = 0;; ++step) {
        // The shift binds tighter than `&`. With a pattern of 5, steps 0 and 2 take from the back
        // and step 1 from the front.
        bool from_back = pattern >> (step % 32) & 1;
        Option<Component> c = from_back ? it.next_back() : it.next();
        if (c.is_none()) break;
        Comp got{c->kind(), c->kind() == CKind::Normal ? sv(c->as_os_str().as_bytes()) : std::string_view(), 0};
        (from_back ? back_part : front_part).push_back(got);
        // Each of these checks walks the whole remainder twice, so it runs on every third step,
        // starting with the first.
        if (step % 3 == 0) {
            std::vector<Comp> rest = walk(it, false);
            // Cuts as many reference components off each end as were taken there: of five, with
            // two taken in front and one at the back, those at index 2 and 3 remain.
            std::vector<Comp> expect(want.begin() + static_cast<long>(front_part.size()),
                                     want.end() - static_cast<long>(back_part.size()));
            auto rest_path = walk(it.as_path().components(), false);
            FUZZ_CHECK(rest == expect, "remaining components after %zu+%zu steps", front_part.size(), back_part.size());
            // A path of the remaining components: the root or "." keeps its meaning only in front.
            if (front_part.empty()) FUZZ_CHECK(rest_path == expect, "as_path of the remaining components");
        }
    }
    // The back part was collected last to first; reversed and appended, it restores path order.
    std::reverse(back_part.begin(), back_part.end());
    front_part.insert(front_part.end(), back_part.begin(), back_part.end());
    FUZZ_CHECK(front_part == want, "alternating walk differs from the forward one");

    auto parent = path.parent();
    auto ref_p = ref_parent(p);
    FUZZ_CHECK(parent.is_some() == ref_p.has_value(), "parent exists %d, reference %d", parent.is_some(), ref_p.has_value());
    if (ref_p) {
        FUZZ_CHECK(sv(parent->as_bytes()) == *ref_p, "parent of %zu bytes has %zu, reference %zu", p.size(),
                   parent->len(), ref_p->size());
        // The parent has to share the path's starting address, which shows it is a view and not a
        // copy. An empty parent may point elsewhere.
        FUZZ_CHECK(parent->as_bytes().data() == path.as_bytes().data() || parent->is_empty(), "parent is not a prefix view");
        FUZZ_CHECK(path.starts_with(*parent), "a path does not start with its parent");
        auto rest = path.strip_prefix(*parent);
        FUZZ_CHECK(rest.is_ok(), "strip_prefix of the parent failed");
        auto rest_cs = walk(rest.value().components(), false);
        // want.back() exists here, because a reference parent implies at least one component.
        FUZZ_CHECK(rest_cs.size() <= 1 && (rest_cs.empty() || rest_cs[0] == want.back()), "strip_prefix(parent) left more than the last component");
    }
    auto name = path.file_name();
    auto ref_name = ref_file_name(p);
    // Presence is compared first, so neither name is dereferenced unless both exist.
    FUZZ_CHECK(name.is_some() == ref_name.has_value() && (!ref_name || sv(name->as_bytes()) == *ref_name), "file_name");
    auto stem = path.file_stem();
    auto ext = path.extension();
    if (ref_name) {
        auto [s, e] = ref_stem_ext(*ref_name);
        FUZZ_CHECK(stem.is_some() && sv(stem->as_bytes()) == s, "file_stem");
        FUZZ_CHECK(ext.is_some() == e.has_value() && (!e || sv(ext->as_bytes()) == *e), "extension");
        FUZZ_CHECK(path.ends_with(P(*ref_name)), "a path does not end with its file name");
    } else {
        FUZZ_CHECK(stem.is_none() && ext.is_none(), "stem or extension without a file name");
    }

    // Matching is by components: a base matches when its components lead the path's, a child
    // when its components end them.
    auto is_prefix = [](const std::vector<Comp>& a, const std::vector<Comp>& b) {
        // The size test must come first: std::equal reads as many elements from b as a holds and
        // would run past a shorter b.
        return a.size() <= b.size() && std::equal(a.begin(), a.end(), b.begin());
    };
    // The modulus is size + 1, so the cut can fall at either end, giving the empty base as well as
    // the whole path.
    std::string_view base = p.substr(0, in.take<uint8_t>() % (p.size() + 1));
    // The cut may fall inside a name: "ab/c" cut at 1 gives "b/c", which ends the bytes of the
    // path but not its components. The expected answer therefore comes from ref_components and not
    // from the way the piece was made.
    std::string_view child = p.substr(in.take<uint8_t>() % (p.size() + 1));
    // Up to seven unrelated bytes, taken raw even when the path itself was mapped to the small
    // alphabet.
    std::string_view other = in.bytes(in.take<uint8_t>() % 8);
    for (std::string_view b : {base, child, other}) {
        auto bc = ref_components(b);
        bool lead = is_prefix(bc, want);
        FUZZ_CHECK(path.starts_with(P(b)) == lead, "starts_with of %zu bytes", b.size());
        auto rest = path.strip_prefix(P(b));
        FUZZ_CHECK(rest.is_ok() == lead, "strip_prefix of %zu bytes", b.size());
        if (lead)
            FUZZ_CHECK(walk(rest.value().components(), false) == std::vector<Comp>(want.begin() + static_cast<long>(bc.size()), want.end()),
                       "strip_prefix left other components");
        // A rooted child can only match the whole path: "/b" does not end "a/b", since its RootDir
        // is compared with "a".
        bool end = bc.size() <= want.size() && std::equal(bc.begin(), bc.end(), want.end() - static_cast<long>(bc.size()));
        FUZZ_CHECK(path.ends_with(P(b)) == end, "ends_with of %zu bytes", b.size());
    }

    // The display form is the lossy text; the debug form reads back to the bytes.
    String shown = KELP_FORMAT("{}", path.display());
    FUZZ_CHECK(shown.as_str().view() == String::from_utf8_lossy(path.as_bytes()).get().view(), "display is not the lossy text");
    String dbg = KELP_FORMAT("{:?}", path);
    std::string readback;
    FUZZ_CHECK(fuzz::unescape(dbg.as_str().view(), '"', 'A', readback) && readback == p, "debug form does not read back");
}

// Applies the same edits to a PathBuf and to a plain string model and compares the bytes after
// each one, so a failure names the first edit that diverged.
void check_edits(std::string_view start, std::string_view arg, fuzz::Input& in) {
    PathBuf buf = PathBuf::from(P(start));
    std::string model(start);
    unsigned ops = in.take<uint8_t>() % 8;
    for (unsigned i = 0; i < ops; ++i) {
        // The low two bits choose the edit and the top bit the source of its argument: 0x82 is
        // set_file_name with a view of the buffer.
        uint8_t op = in.take<uint8_t>();
        bool own = op & 0x80;  // the argument is a view of the buffer itself
        std::string arg_copy;
        std::string_view a = arg;
        if (own) {
            auto fname = buf->file_name();
            a = fname.is_some() ? sv(fname->as_bytes()) : sv(buf.as_path().as_bytes());
        }
        // The copy has to be taken before the edit. `a` may point into the buffer that the edit is
        // about to change, so the model works from the copy while the PathBuf receives the view
        // itself.
        arg_copy = std::string(a);
        switch (op % 4) {
            case 0:
                model = ref_push(model, arg_copy);
                buf.push(own ? Path::from_bytes(bytes(a)) : P(arg));
                break;
            case 1: {
                auto rp = ref_parent(model);
                bool popped = buf.pop();
                FUZZ_CHECK(popped == rp.has_value(), "pop returned %d", popped);
                // The reference parent is a prefix of the model, so cutting to its length is the
                // whole edit.
                if (rp) model.resize(rp->size());
                break;
            }
            case 2: {
                // Having a file name implies having a parent, so the dereference holds. "a/b"
                // given "c" becomes "a" and then "a/c", while "a/.." has no file name and is only
                // appended to.
                if (ref_file_name(model)) model.resize(ref_parent(model)->size());
                model = ref_push(model, arg_copy);
                buf.set_file_name(own ? OsStr::from_bytes(bytes(a)) : O(arg));
                break;
            }
            default: {
                auto name = ref_file_name(model);
                bool changed = buf.set_extension(own ? OsStr::from_bytes(bytes(a)) : O(arg));
                FUZZ_CHECK(changed == name.has_value(), "set_extension returned %d", changed);
                if (name) {
                    auto [s, e] = ref_stem_ext(*name);
                    // The stem is a view into the model, so pointer subtraction gives its offset.
                    // This must happen before the resize below. For "a/b.c/" the stem "b" starts
                    // at 2 and ends at 3.
                    size_t stem_end = static_cast<size_t>(s.data() - model.data()) + s.size();
                    // Drops the old extension along with trailing separators, so "a/b.c/" given
                    // "x" ends as "a/b.x".
                    model.resize(stem_end);
                    // An empty argument removes the extension and leaves no dot behind.
                    if (!arg_copy.empty()) model += "." + arg_copy;
                }
            }
        }
        FUZZ_CHECK(sv(buf.as_path().as_bytes()) == model, "after edit %u (op %d): %zu bytes, model %zu", i, op % 4,
                   buf.as_path().len(), model.size());
    }
    // join has to follow the same rule as push, including replacement by an absolute argument.
    PathBuf joined = P(start).join(P(arg));
    FUZZ_CHECK(sv(joined.as_path().as_bytes()) == ref_push(std::string(start), arg), "join");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    // A small alphabet makes separators, dots and names collide often.
    static const char alphabet[] = {'/', '/', '.', '.', 'a', 'b', '\xff', '.'};
    // The lowest bit of the first byte chooses between mapped and raw bytes for both strings.
    bool small = in.take<uint8_t>() & 1;
    auto make = [&](size_t max) {
        // One byte sets the requested length, from 0 to max - 1, ahead of the content.
        std::string s(in.bytes(in.take<uint8_t>() % max));
        if (small)
            for (char& c : s) c = alphabet[static_cast<unsigned char>(c) % 8];
        return s;
    };
    // Declarators are evaluated left to right, so p consumes its input before arg does.
    std::string p = make(64), arg = make(16);
    check_path(p, in);
    check_edits(p, arg, in);
    return 0;
}
