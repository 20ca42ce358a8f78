// File-system queries of the platform layer that paths and the environment need: the kind of file
// at a path and the target of a symbolic link.
#pragma once

#include "std/src/io/error.h"
#include "std/src/path/path.h"

namespace kelp::std::sys::unix::fs {

enum class FileType : u8 { Missing, Regular, Directory, Other };

// The kind of file at `p`, symbolic links followed; `Missing` on any error (including a NUL in
// the path).
KELP_API FileType stat_file_type(path::Path p);

// The target of the symbolic link at `p`, read with a buffer that starts at 256 bytes and grows
// until the target fits. A NUL in the path is kind `InvalidInput` "data provided contains a nul
// byte".
KELP_API io::Result<path::PathBuf> readlink(path::Path p);

namespace detail {
// The error of every operation given a path with a NUL byte.
KELP_API io::Error nul_in_path();
}  // namespace detail

}  // namespace kelp::std::sys::unix::fs
