// Formatting into strings: `format` (and KELP_FORMAT), `String` as a text sink and the display
// forms of `String`.
#pragma once

#include "alloc/src/fmt/debug.h"
#include "alloc/src/string/string.h"
#include "core/src/fmt/fmt.h"

namespace kelp::alloc::fmt {

// A `core::fmt::Write` appending to a borrowed `String`; never fails.
class KELP_API StringWriter final : public core::fmt::Write {
public:
    explicit StringWriter(String& s) : s_(&s) {}
    core::fmt::Result write_str(::kelp::str text) override;
    core::fmt::Result write_char(char32_t c) override;

private:
    String* s_;
};

// The formatted text in a new string whose capacity is `args.estimated_capacity()`. Panics with
// "a formatting trait implementation returned an error: Error" when a formatting function fails
// (the partial string is released).
KELP_API String format(const core::fmt::Arguments& args, Location loc = Location::caller());

}  // namespace kelp::alloc::fmt

namespace kelp::core::fmt {
template <>
struct Display<String> {
    static Result fmt(const String& s, Formatter& f) { return f.pad(s.as_str()); }
};
template <>
struct Debug<String> {
    static Result fmt(const String& s, Formatter& f) { return Debug<::kelp::str>::fmt(s.as_str(), f); }
};
template <>
struct SinkAdapter<String> {
    static Result write_fmt(String& s, const Arguments& args) {
        ::kelp::alloc::fmt::StringWriter w(s);
        return write(w, args);
    }
};
}  // namespace kelp::core::fmt

// The formatted text as a `String` (see KELP_FORMAT_ARGS for the format string).
#define KELP_FORMAT(...) ::kelp::alloc::fmt::format(KELP_FORMAT_ARGS(__VA_ARGS__))
