// Formats a range of values into a fixed buffer and prints how many heap allocations that made
// (the engine must make none). The C library's allocation functions are interposed to count.
#include <unistd.h>

#include <cstddef>
#include <cstdio>

#include "kelp.h"

using namespace kelp::prelude;

extern "C" {
// The C library's own entry points. The replacements below forward to them, because a call to
// malloc from here would come straight back.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

// Off except around the two formatting calls, so allocations made by start-up code or stdio do not
// show.
static bool counting = false;
static int allocations = 0;

void* malloc(size_t n) {
    // The bool adds 1 while counting and 0 otherwise.
    allocations += counting;
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t m) {
    allocations += counting;
    return __libc_calloc(n, m);
}
void* realloc(void* p, size_t n) {
    allocations += counting;
    return __libc_realloc(p, n);
}
void* aligned_alloc(size_t a, size_t n) {
    allocations += counting;
    return __libc_memalign(a, n);
}
int posix_memalign(void** out, size_t a, size_t n) {
    allocations += counting;
    *out = __libc_memalign(a, n);
    // This function returns an error number instead of setting errno; 12 is ENOMEM on Linux.
    return *out ? 0 : 12;
}
void free(void* p) { __libc_free(p); }
}

namespace {
class Buffer final : public kelp::core::fmt::Write {
public:
    kelp::core::fmt::Result write_str(str s) override {
        // Text beyond 4096 bytes is dropped, and the call still reports success.
        for (usize i = 0; i < s.len() && len_ < sizeof buf_; ++i) buf_[len_++] = static_cast<char>(s.byte(i));
        return Ok();
    }
    str text() const { return str::from_utf8_unchecked(buf_, len_); }

private:
    char buf_[4096];
    usize len_ = 0;
};
}  // namespace

int main() {
#if defined(__SANITIZE_ADDRESS__)
    ::puts("skipped");
    return 0;
#endif
    Buffer b;
    int x = -42;
    usize w = 12;
    counting = true;
    // {:.*} takes two arguments, precision 2 and "abcdef", and gives "ab". {0:>8$} prints x again
    // with its width from argument 8, which is w = 12.
    bool ok = KELP_WRITE(b, "{} {:>8} {:^+9} {:#x} {:#010b} {:e} {:.*} {0:>8$}|", x, "héllo", 7, 255u, 5u, 1234u, 2u,
                         "abcdef", w)
                  .is_ok();
    ok &= KELP_WRITE(b, "{:?} {:?} {:p} {:#p} {:?} {:—<6} {}", "q\t", U'é', &x, &x, true, U'c',
                     KELP_FORMAT_ARGS("[{:5}]", u128{1} << 100))
              .is_ok();
    // Switched off before printf, which may allocate a buffer of its own.
    counting = false;
    ::printf("%d %s\n", allocations, ok ? "ok" : "error");
    (void)!::write(2, b.text().data(), b.text().len());
    return 0;
}
