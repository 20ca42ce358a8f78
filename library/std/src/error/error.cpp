#include "std/src/error/error.h"

namespace kelp::std::error {

::kelp::str Error::description() const { return "description() is deprecated; use Display"; }

Option<const Error&> Error::cause() const { return source(); }

Option<const Error&> Error::source() const { return {}; }

::kelp::str StringError::description() const { return message_.as_str(); }

}  // namespace kelp::std::error
