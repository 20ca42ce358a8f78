/*
 * Turns a panic message into one piece of text and passes it to `report_and_abort`. Literal text
 * goes straight through; other messages are first formatted into a fixed stack buffer.
 */
#include "core/src/fmt/arguments.h"
#include "core/src/panicking/panicking.h"

namespace kelp::core::panicking {

namespace {
// Collects the message on the stack; text beyond the buffer is dropped at a character boundary.
class StackBuffer final : public fmt::Write {
public:
    fmt::Result write_str(::kelp::str s) override {
        usize n = s.len();
        if (n > sizeof buf_ - len_) {
            // Backs up over UTF-8 continuation bytes so no character is split: with 2 bytes free,
            // a 3-byte character gives n = 2, 1, then 0.
            n = sizeof buf_ - len_;
            while (n > 0 && (s.byte(n) & 0xC0) == 0x80) --n;
        }
        for (usize i = 0; i < n; ++i) buf_[len_ + i] = static_cast<char>(s.byte(i));
        len_ += n;
        return Ok();
    }
    ::kelp::str text() const { return ::kelp::str::from_utf8_unchecked(buf_, len_); }

private:
    char buf_[1024];
    usize len_ = 0;
};
}  // namespace

void panic_fmt(const fmt::Arguments& args, Location loc) {
    if (Option<::kelp::str> text = args.literal_text()) detail::report_and_abort(&*text, 1, loc);
    StackBuffer buf;
    (void)fmt::write(buf, args);
    ::kelp::str msg = buf.text();
    detail::report_and_abort(&msg, 1, loc);
}

}  // namespace kelp::core::panicking
