// NUL-terminated copies of byte strings for C calls, on the stack when they are short.
#pragma once

#include <cstring>
#include <span>
#include <type_traits>

#include "alloc/src/vec/vec.h"
#include "core/src/meta/meta.h"
#include "core/src/result/result.h"

namespace kelp::std::sys_common::small_c_string {

// Copies shorter than this live on the stack; longer ones in one heap block.
inline constexpr usize MAX_STACK_ALLOCATION = 384;

// Calls f with a NUL-terminated copy of `bytes` and returns its value. When `bytes` holds a NUL,
// f is not called and the error is the position of the first one.
template <class F>
auto run_with_cstr(::std::span<const u8> bytes, F&& f) -> Result<::kelp::core::meta::call_result<F&, const char*>, usize> {
    using R = Result<::kelp::core::meta::call_result<F&, const char*>, usize>;
    usize n = bytes.size();
    if (n != 0) {
        if (const void* nul = ::std::memchr(bytes.data(), 0, n))
            return R::from_err(static_cast<usize>(static_cast<const u8*>(nul) - bytes.data()));
    }
    if (n < MAX_STACK_ALLOCATION) {
        char buf[MAX_STACK_ALLOCATION];
        if (n != 0) ::std::memcpy(buf, bytes.data(), n);
        buf[n] = '\0';
        return R::from_ok(f(static_cast<const char*>(buf)));
    }
    Vec<u8> heap = Vec<u8>::with_capacity(n + 1);
    heap.extend_from_slice(bytes);
    heap.push(0);
    return R::from_ok(f(reinterpret_cast<const char*>(heap.as_ptr())));
}

}  // namespace kelp::std::sys_common::small_c_string
