// Debug forms of text and characters: quoted. Escaping comes with the character escapes.
#include "core/src/fmt/traits.h"

namespace kelp::core::fmt {

Result Debug<::kelp::str>::fmt(::kelp::str s, Formatter& f) {
    Result r = f.write_char(U'"');
    if (r.is_err()) return r;
    r = f.write_str(s);
    if (r.is_err()) return r;
    return f.write_char(U'"');
}

Result Debug<char32_t>::fmt(char32_t c, Formatter& f) {
    Result r = f.write_char(U'\'');
    if (r.is_err()) return r;
    r = f.write_char(c);
    if (r.is_err()) return r;
    return f.write_char(U'\'');
}

}  // namespace kelp::core::fmt
