#include "alloc/src/str/str.h"

#include "core/src/str/validations.h"
#include "core/src/unicode/unicode_data.h"

namespace kelp::alloc::str {

namespace {

namespace ud = core::unicode::unicode_data;

using core::str::validations::next_code_point;
using core::str::validations::next_code_point_reverse;

// Whether the first character that is not case-ignorable, reading [begin, end) in the given
// direction, is cased.
bool case_ignorable_then_cased_forward(const u8* p, const u8* end) {
    while (p < end) {
        char_t c = next_code_point(p);
        if (!ud::case_ignorable::lookup(c)) return ud::cased::lookup(c);
    }
    return false;
}

bool case_ignorable_then_cased_backward(const u8* begin, const u8* end) {
    while (end > begin) {
        char_t c = next_code_point_reverse(end);
        if (!ud::case_ignorable::lookup(c)) return ud::cased::lookup(c);
    }
    return false;
}

void push_mapping(String& out, const ud::conversions::CaseMapping& m) {
    out.push(m[0]);
    if (m[1] != U'\0') {
        out.push(m[1]);
        if (m[2] != U'\0') out.push(m[2]);
    }
}

}  // namespace

String to_lowercase(::kelp::str s) {
    String out = String::with_capacity(s.len());
    const u8* begin = s.as_ptr();
    const u8* end = begin + s.len();
    const u8* p = begin;
    while (p < end) {
        if (*p < 0x80) {
            u8 b = *p++;
            out.as_mut_vec().push(static_cast<u8>(b >= 'A' && b <= 'Z' ? b + 0x20 : b));
            continue;
        }
        const u8* at = p;
        char_t c = next_code_point(p);
        if (c == U'\u03A3') {
            // Word-final when a cased letter precedes (past case-ignorables) and none follows.
            bool final = case_ignorable_then_cased_backward(begin, at) && !case_ignorable_then_cased_forward(p, end);
            out.push(final ? U'\u03C2' : U'\u03C3');
        } else {
            push_mapping(out, ud::conversions::to_lower(c));
        }
    }
    return out;
}

String to_uppercase(::kelp::str s) {
    String out = String::with_capacity(s.len());
    const u8* end = s.as_ptr() + s.len();
    const u8* p = s.as_ptr();
    while (p < end) {
        if (*p < 0x80) {
            u8 b = *p++;
            out.as_mut_vec().push(static_cast<u8>(b >= 'a' && b <= 'z' ? b - 0x20 : b));
            continue;
        }
        push_mapping(out, ud::conversions::to_upper(next_code_point(p)));
    }
    return out;
}

}  // namespace kelp::alloc::str
