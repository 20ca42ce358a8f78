// Panicking and assertion macros with formatted messages, and the debug form of the error in
// `Result::unwrap`'s panic.
#pragma once

#include "core/src/fmt/format_string.h"
#include "core/src/panicking/panicking.h"

// Panics with the formatted message at the caller's location.
#define KELP_PANIC(...) ::kelp::core::panicking::panic_fmt(KELP_FORMAT_ARGS(__VA_ARGS__))

// Panics with "assertion failed: COND" (or the formatted message given after the condition) when
// the condition is false. Wrap a condition holding commas in parentheses.
#define KELP_ASSERT(cond, ...)                                                                    \
    do {                                                                                          \
        if (KELP_UNLIKELY(!(cond))) {                                                             \
            __VA_OPT__(::kelp::core::panicking::panic_fmt(KELP_FORMAT_ARGS(__VA_ARGS__));)         \
            ::kelp::core::panicking::panic("assertion failed: " #cond);                           \
        }                                                                                         \
    } while (0)

// Panics unless left == right, with "assertion failed: `(left == right)`" and both debug forms on
// the following lines (then ": " and the formatted message, if one is given). Each operand is
// evaluated once.
#define KELP_ASSERT_EQ(left, right, ...)                                                                \
    do {                                                                                                \
        const auto& kelp_assert_left_ = (left);                                                         \
        const auto& kelp_assert_right_ = (right);                                                       \
        if (KELP_UNLIKELY(!(kelp_assert_left_ == kelp_assert_right_)))                                  \
            ::kelp::core::panicking::panic_fmt(KELP_FORMAT_ARGS(                                        \
                "assertion failed: `(left == right)`\n  left: `{:?}`,\n right: `{:?}`" __VA_OPT__(": {}"), \
                kelp_assert_left_, kelp_assert_right_ __VA_OPT__(, KELP_FORMAT_ARGS(__VA_ARGS__))));      \
    } while (0)

// Panics with "internal error: entered unreachable code" (then ": " and the formatted message).
#define KELP_UNREACHABLE(...)                                                                \
    ::kelp::core::panicking::panic_fmt(KELP_FORMAT_ARGS(                                     \
        "internal error: entered unreachable code" __VA_OPT__(": {}", KELP_FORMAT_ARGS(__VA_ARGS__))))

