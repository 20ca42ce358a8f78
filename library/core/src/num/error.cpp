#include "core/src/num/error.h"

namespace kelp::core::num::error {

::kelp::str int_error_kind_name(IntErrorKind kind) {
    switch (kind) {
        case IntErrorKind::Empty: return "Empty";
        case IntErrorKind::InvalidDigit: return "InvalidDigit";
        case IntErrorKind::PosOverflow: return "PosOverflow";
        case IntErrorKind::NegOverflow: return "NegOverflow";
        case IntErrorKind::Zero: return "Zero";
    }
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
