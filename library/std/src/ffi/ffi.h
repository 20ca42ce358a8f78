// Strings for the operating system: NUL-terminated C strings (`CString`, `CStr`) and byte-based
// OS strings (`OsString`, `OsStr`), with their errors.
#pragma once

#include "std/src/ffi/c_str.h"
#include "std/src/ffi/os_str.h"

namespace kelp::std::ffi {
using c_str::CStr;
using c_str::CString;
using c_str::FromBytesWithNulError;
using c_str::FromBytesWithNulErrorKind;
using c_str::FromVecWithNulError;
using c_str::IntoStringError;
using c_str::NulError;
using os_str::OsStr;
using os_str::OsString;
}  // namespace kelp::std::ffi
