// The Linux futex calls that parking rests on, on private (process-local) futex words.
#pragma once

#include "core/src/option/option.h"
#include "core/src/sync/atomic.h"
#include "core/src/time/duration.h"

namespace kelp::std::sys::unix::futex {

using core::time::Duration;

// Sleeps while `*word == expected`, for at most `timeout` (none, or seconds beyond the signed
// 64-bit range: no limit). Returns on a wake, a time-out, a signal, a value mismatch or
// spuriously; the caller tells them apart by looking at the word.
KELP_API void futex_wait(const core::sync::atomic::Atomic<i32>& word, i32 expected, Option<Duration> timeout);
// Wakes at most one thread sleeping on `word`.
KELP_API void futex_wake(const core::sync::atomic::Atomic<i32>& word);

}  // namespace kelp::std::sys::unix::futex
