// Shared helpers of the test suites: panic expectations, child programs, temporary directories.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "kelp.h"

namespace kelp {
// Readable values in gtest failure messages.
inline void PrintTo(str s, ::std::ostream* os) { *os << '"' << s.view() << '"'; }
inline void PrintTo(const String& s, ::std::ostream* os) { *os << '"' << s.view() << '"'; }
}  // namespace kelp

namespace kelp_test {

// The report line a panic with `msg` writes, up to the location.
inline ::std::string panic_report_prefix(const ::std::string& msg) { return "panicked at '" + msg + "', "; }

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

// Expects `statement` to panic with exactly `message`. Until panics can be caught in-process the
// statement runs in a forked child that must die with the panic report on standard error.
#define EXPECT_PANIC(statement, message)                                                             \
    EXPECT_DEATH(statement, ::testing::HasSubstr(::kelp_test::panic_report_prefix(message)))
