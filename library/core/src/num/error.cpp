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

namespace kelp::core::num::detail {

fmt::Result debug_one_field(fmt::Formatter& f, ::kelp::str name, ::kelp::str field, ::kelp::str value) {
    // The one-line and the multi-line layouts of a record, without going through a builder: the
    // records here hold a single flat value.
    bool tuple = field.is_empty();
    fmt::Result r = f.write_str(name);
    if (r.is_err()) return r;
    if (f.alternate()) {
        r = f.write_str(tuple ? ::kelp::str("(\n    ") : ::kelp::str(" {\n    "));
        if (r.is_ok() && !tuple) r = f.write_str(field);
        if (r.is_ok() && !tuple) r = f.write_str(": ");
        if (r.is_ok()) r = f.write_str(value);
        if (r.is_ok()) r = f.write_str(tuple ? ::kelp::str(",\n)") : ::kelp::str(",\n}"));
        return r;
    }
    r = f.write_str(tuple ? ::kelp::str("(") : ::kelp::str(" { "));
    if (r.is_ok() && !tuple) r = f.write_str(field);
    if (r.is_ok() && !tuple) r = f.write_str(": ");
    if (r.is_ok()) r = f.write_str(value);
    if (r.is_ok()) r = f.write_str(tuple ? ::kelp::str(")") : ::kelp::str(" }"));
    return r;
}

}  // namespace kelp::core::num::detail

namespace kelp::core::fmt {

Result Debug<core::num::IntErrorKind>::fmt(core::num::IntErrorKind kind, Formatter& f) {
    return f.write_str(core::num::error::int_error_kind_name(kind));
}
Result Display<core::num::ParseIntError>::fmt(const core::num::ParseIntError& e, Formatter& f) {
    return f.pad(e.description());
}
Result Debug<core::num::ParseIntError>::fmt(const core::num::ParseIntError& e, Formatter& f) {
    return core::num::detail::debug_one_field(f, "ParseIntError", "kind", core::num::error::int_error_kind_name(e.kind()));
}
Result Display<core::num::TryFromIntError>::fmt(const core::num::TryFromIntError& e, Formatter& f) {
    return f.pad(e.description());
}
Result Debug<core::num::TryFromIntError>::fmt(const core::num::TryFromIntError&, Formatter& f) {
    return core::num::detail::debug_one_field(f, "TryFromIntError", "", "()");
}

}  // namespace kelp::core::fmt
