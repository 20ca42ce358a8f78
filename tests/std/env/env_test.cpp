/*
 * Exercises reading and changing environment variables, splitting entries and path lists, and
 * finding directories and the running program. The tests work on the real process state: the C
 * environment, the environ pointer and the working directory. Each one that changes this state
 * puts it back or removes its variable, and they must not run at the same time in one process.
 * Command-line arguments and the home directory need a fresh process, so those tests start a
 * helper program and check its output.
 */
#include "std/src/env/env.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/support.h"

namespace {

namespace env = kelp::std::env;
using kelp::std::ffi::os_str::OsStr;
using kelp::std::ffi::os_str::OsString;
using kelp::std::path::Path;
using kelp::std::path::PathBuf;
using namespace kelp::prelude;

// The explicit length lets a test pass bytes with a NUL inside or at the end, which a plain C
// string would cut off.
OsStr bytes(const char* s, size_t n) { return OsStr::from_bytes({reinterpret_cast<const u8*>(s), n}); }
std::string text(OsStr s) { return std::string(reinterpret_cast<const char*>(s.as_bytes().data()), s.len()); }

TEST(Env, SetGetRemoveRoundTrips) {
    env::set_var("KELP_ENV_TEST", "value one");
    EXPECT_EQ(text(*env::var_os("KELP_ENV_TEST")), "value one");
    EXPECT_EQ(env::var("KELP_ENV_TEST").unwrap(), str("value one"));
    // Asking the C library directly shows that the value reached the real environment and not just
    // a private table.
    EXPECT_STREQ(::getenv("KELP_ENV_TEST"), "value one");
    // An empty value is still a set variable; not_present is kept for a name that is gone.
    env::set_var("KELP_ENV_TEST", "");
    EXPECT_EQ(text(*env::var_os("KELP_ENV_TEST")), "");
    env::remove_var("KELP_ENV_TEST");
    EXPECT_TRUE(env::var_os("KELP_ENV_TEST").is_none());
    auto missing = env::var("KELP_ENV_TEST");
    ASSERT_TRUE(missing.is_err());
    EXPECT_EQ(missing.error(), env::VarError::not_present());
    EXPECT_EQ(KELP_FORMAT("{} / {:?}", missing.error(), missing.error()).view(), "environment variable not found / NotPresent");
    env::remove_var("KELP_ENV_TEST");  // removing an unset variable is fine
}

TEST(Env, NonUnicodeValuesStayBytes) {
    // The literal is split because "\xFFb" would be read as one long hex escape. 0xFF never occurs
    // in UTF-8, so var must fail where var_os succeeds.
    env::set_var(OsStr::new_("KELP_ENV_BYTES"), bytes("a\xFF" "b", 3));
    EXPECT_EQ(text(*env::var_os("KELP_ENV_BYTES")), "a\xFF" "b");
    auto v = env::var("KELP_ENV_BYTES");
    ASSERT_TRUE(v.is_err());
    EXPECT_EQ(v.error().kind(), env::VarError::Kind::NotUnicode);
    EXPECT_EQ(text(v.error().raw()), "a\xFF" "b");
    EXPECT_EQ(KELP_FORMAT("{}", v.error()).view(), "environment variable was not valid unicode: \"a\\xFFb\"");
    EXPECT_EQ(KELP_FORMAT("{:?}", v.error()).view(), "NotUnicode(\"a\\xFFb\")");
    EXPECT_EQ(v.error().description(), str("environment variable was not valid unicode"));
    env::remove_var("KELP_ENV_BYTES");
}

// Two kinds of refusal are told apart. An empty name or one with '=' comes back from the C library
// as EINVAL, which is 22, while a NUL is reported with its position, since C would silently end
// the string there.
TEST(Env, KeysTheCLibraryRefusesPanic) {
    EXPECT_PANIC(env::set_var("A=B", "v"),
                 "failed to set environment variable `\"A=B\"` to `\"v\"`: Invalid argument (os error 22)");
    EXPECT_PANIC(env::set_var("", "v"), "failed to set environment variable `\"\"` to `\"v\"`: Invalid argument (os error 22)");
    EXPECT_PANIC(env::set_var(bytes("a\0b", 3), OsStr::new_("v")),
                 "failed to set environment variable `\"a\\u{0}b\"` to `\"v\"`: nul byte found in provided data at position: 1");
    EXPECT_PANIC(env::set_var(OsStr::new_("K"), bytes("v\0", 2)),
                 "failed to set environment variable `\"K\"` to `\"v\\u{0}\"`: nul byte found in provided data at position: 1");
    EXPECT_PANIC(env::remove_var("A=B"), "failed to remove environment variable `\"A=B\"`: Invalid argument (os error 22)");
    EXPECT_PANIC((void)env::var_os(bytes("\0", 1)),
                 "failed to get environment variable `\"\\u{0}\"`: nul byte found in provided data at position: 0");
    // The lock is free again after each panic.
    env::set_var("KELP_ENV_AFTER", "ok");
    EXPECT_EQ(env::var("KELP_ENV_AFTER").unwrap(), str("ok"));
    env::remove_var("KELP_ENV_AFTER");
}

TEST(Env, SnapshotSplitsEntriesAtTheFirstEqualsAfterTheFirstByte) {
    // The search for '=' starts at the second byte. "=A=B" therefore splits at index 2 into "=A"
    // and "B", and "K=v=w" splits at index 1. "NOEQUALS", the empty entry and the lone "=" have no
    // '=' to find there and are skipped, leaving three pairs of six entries.
    char e1[] = "=A=B", e2[] = "NOEQUALS", e3[] = "", e4[] = "K=v=w", e5[] = "EMPTY=", e6[] = "=";
    char* fake[] = {e1, e2, e3, e4, e5, e6, nullptr};
    char** saved = environ;
    environ = fake;
    std::string seen;
    env::VarsOs vars = env::vars_os();
    // Restored before the iteration starts, so the loop can see the fake entries only if vars_os
    // collected them when it was called.
    environ = saved;
    for (auto kv = vars.next(); kv.is_some(); kv = vars.next()) seen += "[" + text(kv->first) + "|" + text(kv->second) + "]";
    EXPECT_EQ(seen, "[=A|B][K|v=w][EMPTY|]");
    EXPECT_EQ(KELP_FORMAT("{:?} {:?}", env::vars_os(), env::vars()).view(), "VarsOs { .. } Vars { .. }");
    // environ can be null, for instance after clearenv, and has to read as an empty environment.
    environ = nullptr;
    EXPECT_TRUE(env::vars_os().next().is_none());
    environ = saved;
}

TEST(Env, VarsAsTextPanicsOnlyWhenTheBadPairIsReached) {
    char e1[] = "GOOD=1", e2[] = "BAD=\xFF";
    char* fake[] = {e1, e2, nullptr};
    char** saved = environ;
    environ = fake;
    env::Vars vars = env::vars();
    environ = saved;
    // The bad entry was already in the list when vars was called, yet this first pair comes out
    // normally; the panic waits for the second.
    auto first = vars.next();
    ASSERT_TRUE(first.is_some());
    EXPECT_EQ(first->first, str("GOOD"));
    EXPECT_PANIC((void)vars.next(), "called `Result::unwrap()` on an `Err` value: \"\\xFF\"");
}

TEST(Env, SplitAndJoinPaths) {
    struct Case {
        const char* list;
        // A list with n colons has n + 1 pieces and empty ones count: ":" gives two, and the empty
        // list gives one, not none. That is what lets join_paths rebuild each list exactly.
        const char* pieces;
    } cases[] = {{"a::b", "[a][][b]"}, {"", "[]"}, {"/bin:/usr/bin", "[/bin][/usr/bin]"}, {":", "[][]"}, {"x:", "[x][]"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        std::string got;
        Vec<PathBuf> parts;
        for (PathBuf& p : env::split_paths(str::from_c_str(c.list))) {
            got += "[" + text(p.as_os_str()) + "]";
            parts.push(std::move(p));
        }
        EXPECT_EQ(got, c.pieces);
        EXPECT_EQ(text(env::join_paths(parts).unwrap()), c.list);
    }
    // Joined, these two segments would read "a:b:c" and split back into three, so the join is
    // refused.
    str with_colon[] = {"a", "b:c"};
    auto bad = env::join_paths(with_colon);
    ASSERT_TRUE(bad.is_err());
    EXPECT_EQ(KELP_FORMAT("{} / {:?}", bad.error(), bad.error()).view(), "path segment contains separator `:` / JoinPathsError");
    EXPECT_EQ(bad.error().description(), str("failed to join paths"));
}

TEST(Env, TempDirFollowsTmpdirEvenWhenEmpty) {
    Option<OsString> saved = env::var_os("TMPDIR");
    env::remove_var("TMPDIR");
    EXPECT_EQ(env::temp_dir(), Path("/tmp"));
    env::set_var("TMPDIR", "");
    // Only an unset TMPDIR falls back to /tmp. A set but empty one is returned as it is.
    EXPECT_EQ(text(env::temp_dir().as_os_str()), "");
    env::set_var("TMPDIR", "/var/tmp/x");
    EXPECT_EQ(text(env::temp_dir().as_os_str()), "/var/tmp/x");
    if (saved.is_some())
        env::set_var(OsStr::new_("TMPDIR"), *saved);
    else
        env::remove_var("TMPDIR");
}

class EnvDirs : public kelp_test::TempDir {};

TEST_F(EnvDirs, CurrentDirLongerThanTheFirstBuffer) {
    std::string deep = dir_;
    // Each round adds 101 bytes, so the path ends between 1500 and 1600. Many short names are
    // needed because Linux file systems commonly limit one name to 255 bytes, while the whole
    // stays under the 4096-byte path limit.
    while (deep.size() < 1500) {
        deep += "/" + std::string(100, 'd');
        ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0);
    }
    PathBuf before = env::current_dir().unwrap();
    env::set_current_dir(Path(str::from_c_str(deep.c_str()))).unwrap();
    // With a null buffer and size 0, glibc allocates as much as the path needs, and the test frees
    // it. The expected text comes from here and not from deep, which could differ if the temporary
    // directory is reached through a symbolic link.
    char* expected = ::getcwd(nullptr, 0);
    PathBuf here = env::current_dir().unwrap();
    // Goes back before the checks, so a failed one cannot leave later tests inside the temporary
    // tree.
    env::set_current_dir(before).unwrap();
    EXPECT_EQ(text(here.as_os_str()), expected);
    EXPECT_GT(here.as_os_str().len(), 1500u);
    ::free(expected);
    // The temporary string lives until the end of this full expression, long enough for the
    // borrowed path.
    auto missing = env::set_current_dir(Path(str::from_c_str((dir_ + "/none").c_str())));
    ASSERT_TRUE(missing.is_err());
    EXPECT_EQ(missing.error().kind(), kelp::std::io::ErrorKind::NotFound);
}

TEST(Env, CurrentExeIsThisProgram) {
    PathBuf exe = env::current_exe().unwrap();
    EXPECT_TRUE(exe->is_absolute());
    // Tied to the name of the test binary: renaming that target breaks this check.
    EXPECT_EQ(text(exe->file_name().unwrap()), "std_tests");
}

TEST(EnvProcess, ArgumentsIncludingNonUnicodeBytes) {
    auto r = kelp_test::run_program("env", {"args", "one", "", "sp ace", "\xFF"});
    // The debug line shows all five arguments, the last with its byte escaped. The text loop then
    // prints four and panics on the fifth, so output and failure both appear in one run.
    EXPECT_EQ(r.out, "ArgsOs { inner: [\"args\", \"one\", \"\", \"sp ace\", \"\\xFF\"] }\n[args]\n[one]\n[]\n[sp ace]\n");
    EXPECT_THAT(r.err, testing::HasSubstr("panicked at 'called `Result::unwrap()` on an `Err` value: \"\\xFF\"'"));
    EXPECT_NE(r.exit_code, 0);
}

TEST(EnvProcess, HomeDirFromHomeOrThePasswordDatabase) {
    auto set = kelp_test::run_program("env", {"home"});
    auto unset = kelp_test::run_program("env", {"home", "unset"});
    for (const auto& r : {set, unset}) {
        EXPECT_EQ(r.exit_code, 0) << r.err;
        size_t nl = r.out.find('\n');
        ASSERT_NE(nl, std::string::npos);
        // The helper's first line must equal all that follows it, as in "/home/u\n/home/u\n", so
        // the expected directory need not be known here.
        EXPECT_EQ(r.out.substr(0, nl + 1), r.out.substr(nl + 1));
    }
}

}  // namespace
