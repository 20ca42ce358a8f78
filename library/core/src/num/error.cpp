/*
 * Supplies the texts of the integer parsing and conversion errors and their display and debug
 * forms. Display sends `description` through `pad`, while debug builds on the kind's name or the
 * formatter's struct and tuple builders.
 */
#include "core/src/num/error.h"

#include "core/src/fmt/builders.h"

namespace kelp::core::num::error {

::kelp::str int_error_kind_name(IntErrorKind kind) {
    switch (kind) {
        case IntErrorKind::Empty: return "Empty";
        case IntErrorKind::InvalidDigit: return "InvalidDigit";
        case IntErrorKind::PosOverflow: return "PosOverflow";
        case IntErrorKind::NegOverflow: return "NegOverflow";
        case IntErrorKind::Zero: return "Zero";
    }
    // Reached only by a value outside the enumerators, since each named kind returns above;
    // `description` falls back to the same kind.
    return "InvalidDigit";
}

::kelp::str ParseIntError::description() const {
    switch (kind_) {
        case IntErrorKind::Empty: return "cannot parse integer from empty string";
        case IntErrorKind::InvalidDigit: return "invalid digit found in string";
        case IntErrorKind::PosOverflow: return "number too large to fit in target type";
        case IntErrorKind::NegOverflow: return "number too small to fit in target type";
        case IntErrorKind::Zero: return "number would be zero for non-zero type";
    }
    return "invalid digit found in string";
}

::kelp::str TryFromIntError::description() const { return "out of range integral type conversion attempted"; }

}  // namespace kelp::core::num::error

namespace kelp::core::fmt {

Result Debug<core::num::IntErrorKind>::fmt(core::num::IntErrorKind kind, Formatter& f) {
    // Bypasses `pad`, unlike the display forms below.
    return f.write_str(core::num::error::int_error_kind_name(kind));
}
Result Display<core::num::ParseIntError>::fmt(const core::num::ParseIntError& e, Formatter& f) {
    return f.pad(e.description());
}
Result Debug<core::num::ParseIntError>::fmt(const core::num::ParseIntError& e, Formatter& f) {
    // The kind goes in as a value, not as text, so its own debug form supplies the name after
    // "kind: ".
    return f.debug_struct("ParseIntError").field("kind", e.kind()).finish();
}
Result Display<core::num::TryFromIntError>::fmt(const core::num::TryFromIntError& e, Formatter& f) {
    return f.pad(e.description());
}
Result Debug<core::num::TryFromIntError>::fmt(const core::num::TryFromIntError&, Formatter& f) {
    // The error carries no data, so a unit value stands as the field and prints as the inner "()".
    return f.debug_tuple("TryFromIntError").field(Unit{}).finish();
}

}  // namespace kelp::core::fmt
