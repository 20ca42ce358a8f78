/*
 * Supplies what an error type inherits when it overrides little: both text forms are built from
 * the virtual description(), so overriding that alone changes them, while cause() asks source(),
 * which has nothing to report by default. StringError feeds its message to both.
 */
#include "std/src/error/error.h"

namespace kelp::std::error {

::kelp::str Error::description() const { return "description() is deprecated; use Display"; }

Option<const Error&> Error::cause() const { return source(); }

Option<const Error&> Error::source() const { return {}; }

core::fmt::Result Error::fmt(core::fmt::Formatter& f) const { return f.pad(description()); }

core::fmt::Result Error::fmt_debug(core::fmt::Formatter& f) const {
    return core::fmt::Debug<::kelp::str>::fmt(description(), f);
}

::kelp::str StringError::description() const { return message_.as_str(); }

core::fmt::Result StringError::fmt(core::fmt::Formatter& f) const { return f.pad(message_.as_str()); }

core::fmt::Result StringError::fmt_debug(core::fmt::Formatter& f) const {
    return core::fmt::Debug<::kelp::str>::fmt(message_.as_str(), f);
}

}  // namespace kelp::std::error
