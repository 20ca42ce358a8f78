// libkelp for C++ users: the vocabulary types, allocation, growable buffers, formatting and
// printing, and the OS layer.
//
// Bring the names in with `using namespace kelp::prelude;`. Never write `using namespace kelp;`:
// the library's OS layer is the namespace `kelp::std`, which would make `std` ambiguous.
//
// Start the program through the runtime, as compiled Kelp programs do:
//   int main(int argc, char** argv) { return kelp::std::rt::run(real_main, argc, argv); }
// A program that does not misses: closed standard descriptors reopened on /dev/null, SIGPIPE
// ignored (writing to a closed pipe is then an error instead of death by signal), the report of
// a stack overflow, the main thread's name "main" in panic reports, exit status 101 for a panic
// escaping main (it aborts instead), and the flush of standard output at exit (a partial line
// still buffered is lost).
#pragma once

#include "alloc/src/alloc/alloc.h"
#include "alloc/src/borrow/borrow.h"
#include "alloc/src/boxed/box_fn.h"
#include "alloc/src/boxed/boxed.h"
#include "alloc/src/collections/btree/btree.h"
#include "alloc/src/collections/collections.h"
#include "alloc/src/fmt/fmt.h"
#include "alloc/src/raw_vec/raw_vec.h"
#include "alloc/src/slice/owned.h"
#include "alloc/src/slice/slice.h"
#include "alloc/src/str/str.h"
#include "alloc/src/string/string.h"
#include "alloc/src/sync/arc.h"
#include "alloc/src/vec/vec.h"
#include "core/src/any/any.h"
#include "core/src/cell/cell.h"
#include "core/src/char/char.h"
#include "core/src/fmt/fmt.h"
#include "core/src/num/num.h"
#include "core/src/option/option.h"
#include "core/src/panic/panic.h"
#include "core/src/panicking/panicking.h"
#include "core/src/primitive.h"
#include "core/src/result/result.h"
#include "core/src/str/str.h"
#include "core/src/time/time.h"
#include "core/src/unicode/unicode.h"
#include "std/src/alloc/alloc.h"
#include "std/src/env/env.h"
#include "std/src/error/error.h"
#include "std/src/ffi/ffi.h"
#include "std/src/io/io.h"
#include "std/src/lazy/lazy.h"
#include "std/src/panic/panic.h"
#include "std/src/panicking/panicking.h"
#include "std/src/path/path.h"
#include "std/src/process/process.h"
#include "std/src/rt/rt.h"
#include "std/src/sync/sync.h"
#include "std/src/thread/thread.h"
#include "std/src/time/time.h"

namespace kelp::prelude {
using ::kelp::Any;
using ::kelp::Arc;
using ::kelp::Box;
using ::kelp::BTreeMap;
using ::kelp::BoxFn;
using ::kelp::BoxStr;
using ::kelp::Cell;
using ::kelp::char_t;
using ::kelp::Cow;
using ::kelp::Duration;
using ::kelp::Dyn;
using ::kelp::Err;
using ::kelp::f32;
using ::kelp::f64;
using ::kelp::from_utf8;
using ::kelp::Formatter;
using ::kelp::i128;
using ::kelp::i16;
using ::kelp::i32;
using ::kelp::i64;
using ::kelp::i8;
using ::kelp::Instant;
using ::kelp::isize;
using ::kelp::None;
using ::kelp::Ok;
using ::kelp::Option;
using ::kelp::parse;
using ::kelp::RefCell;
using ::kelp::Result;
using ::kelp::Some;
using ::kelp::SystemTime;
using ::kelp::to_lowercase;
using ::kelp::to_uppercase;
using ::kelp::str;
using ::kelp::String;
using ::kelp::u128;
using ::kelp::u16;
using ::kelp::u32;
using ::kelp::u64;
using ::kelp::u8;
using ::kelp::Unit;
using ::kelp::usize;
using ::kelp::Vec;
using ::kelp::Weak;
namespace io = ::kelp::std::io;
}  // namespace kelp::prelude
