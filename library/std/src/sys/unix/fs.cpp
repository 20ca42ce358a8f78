/*
 * Answers path queries with `stat` and `readlink`, each run inside `run_with_cstr`, which supplies
 * the C string. Its outer result reports a path that cannot become one; the closure's own result
 * reports the system call.
 */
#include "std/src/sys/unix/fs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "std/src/sys_common/small_c_string.h"

namespace kelp::std::sys::unix::fs {

using sys_common::small_c_string::run_with_cstr;

FileType stat_file_type(path::Path p) {
    Result<FileType, usize> r = run_with_cstr(p.as_bytes(), [](const char* c) {
        struct stat st;
        // `stat` follows symbolic links, so a dangling link counts as Missing, as does any other
        // failure, such as a denied search permission.
        if (::stat(c, &st) != 0) return FileType::Missing;
        if (S_ISREG(st.st_mode)) return FileType::Regular;
        if (S_ISDIR(st.st_mode)) return FileType::Directory;
        return FileType::Other;
    });
    return r.is_ok() ? r.value() : FileType::Missing;
}

io::Error detail::nul_in_path() {
    return io::Error::new_(io::ErrorKind::InvalidInput, "data provided contains a nul byte");
}

io::Result<path::PathBuf> readlink(path::Path p) {
    Result<io::Result<path::PathBuf>, usize> r = run_with_cstr(p.as_bytes(), [](const char* c) -> io::Result<path::PathBuf> {
        Vec<u8> buf = Vec<u8>::with_capacity(256);
        for (;;) {
            usize cap = buf.capacity();
            ssize_t n = ::readlink(c, reinterpret_cast<char*>(buf.as_mut_ptr()), cap);
            if (n < 0) return Err(io::Error::last_os_error());
            // A full buffer may hold a truncated target: grow and read again.
            if (static_cast<usize>(n) < cap) {
                // `readlink` writes no terminator and bypasses the vector, so the length is set by
                // hand from the byte count.
                buf.set_len(static_cast<usize>(n));
                buf.shrink_to_fit();
                return Ok(path::PathBuf::from(ffi::os_str::OsString::from_vec(::std::move(buf))));
            }
            // The length is still 0 here, so asking for `cap + 1` exceeds the present capacity and
            // forces growth; without that the loop would repeat forever.
            buf.reserve(cap + 1);
        }
    });
    if (r.is_err()) return Err(detail::nul_in_path());
    return ::std::move(r).unwrap_unchecked();
}

}  // namespace kelp::std::sys::unix::fs
