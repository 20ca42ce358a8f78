// Shared helpers of the test suites: panic expectations, child programs, temporary directories.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "kelp.h"

namespace kelp {
// Readable values in gtest failure messages.
inline void PrintTo(str s, ::std::ostream* os) { *os << '"' << s.view() << '"'; }
inline void PrintTo(const String& s, ::std::ostream* os) { *os << '"' << s.view() << '"'; }
}  // namespace kelp

namespace kelp_test {

// Output and status of a finished child program.
struct ChildResult {
    int exit_code = -1;    // exit status, or -1 when ended by a signal
    int term_signal = 0;   // the signal that ended it, or 0
    ::std::string out;     // everything written to descriptor 1
    ::std::string err;     // everything written to descriptor 2
};

// Runs tests/programs/NAME with the arguments (and optional text on its standard input) and
// waits for it.
ChildResult run_program(const ::std::string& name, const ::std::vector<::std::string>& args = {},
                        const ::std::string& input = "");

// A fresh directory under $TMPDIR (or /tmp), removed with its contents afterwards.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    ::std::string path(const ::std::string& name) const { return dir_ + "/" + name; }
    ::std::string dir_;
};

}  // namespace kelp_test

namespace kelp_test {
// Installs a silent panic hook that remembers where the last panic was raised, and restores the
// previous hook when destroyed.
class QuietPanics {
public:
    QuietPanics();
    ~QuietPanics();
    QuietPanics(const QuietPanics&) = delete;
    QuietPanics& operator=(const QuietPanics&) = delete;
    static ::std::string last_location();

private:
    ::kelp::std::panicking::Hook previous_;
};

// Success when `outcome` is a panic whose payload (a str or a String) is exactly `expected`.
::testing::AssertionResult check_panic(const char* statement, ::kelp::Result<::kelp::Unit, ::kelp::Box<::kelp::Any>> outcome,
                                       ::std::string_view expected);
}  // namespace kelp_test

// Expects `statement` to panic with exactly `message` (the payload text). The statement runs
// in-process inside a catch boundary, with the panic report silenced.
#define EXPECT_PANIC(statement, message)                                                              \
    do {                                                                                              \
        ::kelp_test::QuietPanics kelp_quiet_panics_;                                                  \
        EXPECT_TRUE(::kelp_test::check_panic(#statement, ::kelp::std::panic::catch_unwind([&] { statement; }), \
                                             message));                                               \
    } while (0)
