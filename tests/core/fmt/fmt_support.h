// A recording sink and helpers shared by the formatting tests.
#pragma once

#include <string>

#include "support/support.h"

namespace fmt_test {

namespace kfmt = ::kelp::core::fmt;

// Collects text; counts calls; fails from the call numbered `fail_at` (0 = never).
class Sink final : public kfmt::Write {
public:
    kfmt::Result write_str(kelp::str s) override {
        if (tick()) return kelp::Err(kfmt::Error{});
        ++str_calls;
        out.append(s.data(), s.len());
        return kelp::Ok();
    }
    kfmt::Result write_char(char32_t c) override {
        if (tick()) return kelp::Err(kfmt::Error{});
        ++char_calls;
        char buf[4];
        kelp::usize n = kelp::core::char_::encode_utf8_raw(c, reinterpret_cast<kelp::u8*>(buf));
        out.append(buf, n);
        return kelp::Ok();
    }
    ::std::string out;
    int str_calls = 0;
    int char_calls = 0;
    int fail_at = 0;

private:
    int calls_ = 0;
    bool tick() { return fail_at != 0 && ++calls_ >= fail_at; }
};

// Formats `args` into a fresh sink and returns the text (the result must be Ok).
inline ::std::string run(const kfmt::Arguments& args) {
    Sink s;
    EXPECT_TRUE(kfmt::write(s, args).is_ok());
    return s.out;
}

// The text of a formatted String.
inline ::std::string text(const kelp::String& s) { return ::std::string(s.as_str().view()); }

// One row of a formatting table: the formatted result and the text it must be.
struct Case {
    kelp::String got;
    const char* expected;
};

inline void check(const Case* cases, kelp::usize n) {
    for (kelp::usize i = 0; i < n; ++i) EXPECT_EQ(text(cases[i].got), cases[i].expected) << "case " << i;
}

}  // namespace fmt_test
