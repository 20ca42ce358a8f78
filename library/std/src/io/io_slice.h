// The scatter/gather views `IoSlice` / `IoSliceMut` (laid out as the system's `struct iovec`), the buffer
// zeroing policy `Initializer` and the seek origin `SeekFrom`.
#pragma once

#include <span>

#include "core/src/fmt/fmt.h"
#include "core/src/panic/location.h"

namespace kelp::std::io {

namespace detail {
// The layout of `struct iovec`, which the platform layer checks where it hands these to the kernel.
struct IoVec {
    void* iov_base;
    usize iov_len;
};

template <class S>
usize saturating_total_len(::std::span<const S> bufs) {
    usize total = 0;
    for (const S& b : bufs)
        if (__builtin_add_overflow(total, b.len(), &total)) return ~usize{0};
    return total;
}
}  // namespace detail

// A read-only byte range passed to `writev` unchanged.
class IoSlice {
public:
    IoSlice() : vec_{nullptr, 0} {}
    explicit IoSlice(::std::span<const u8> bytes) : vec_{const_cast<u8*>(bytes.data()), bytes.size()} {}

    usize len() const { return vec_.iov_len; }
    ::std::span<const u8> as_slice() const { return {static_cast<const u8*>(vec_.iov_base), vec_.iov_len}; }

    // The slices' total length, saturating at usize's maximum: slices may view the same bytes any
    // number of times, and a writer taking all of them can report no more than that (a partial
    // write, which write_all_vectored continues).
    static usize total_len(::std::span<const IoSlice> bufs) { return detail::saturating_total_len(bufs); }

    // Drops the first n bytes; panics with "advancing IoSlice beyond its length" when n > len().
    KELP_API void advance(usize n);
    // Removes the first n bytes of the sequence: slices wholly inside them (and empty slices
    // right after) are dropped, the next one is shortened in place. Returns the remaining slices.
    // Panics with "advancing io slices beyond their length" when n exceeds their total length.
    KELP_API static ::std::span<IoSlice> advance(::std::span<IoSlice> bufs, usize n);

private:
    detail::IoVec vec_;
};

// A writable byte range passed to `readv` unchanged.
class IoSliceMut {
public:
    IoSliceMut() : vec_{nullptr, 0} {}
    explicit IoSliceMut(::std::span<u8> bytes) : vec_{bytes.data(), bytes.size()} {}

    usize len() const { return vec_.iov_len; }
    ::std::span<const u8> as_slice() const { return {static_cast<const u8*>(vec_.iov_base), vec_.iov_len}; }
    ::std::span<u8> as_mut_slice() const { return {static_cast<u8*>(vec_.iov_base), vec_.iov_len}; }

    // As `IoSlice::total_len`.
    static usize total_len(::std::span<const IoSliceMut> bufs) { return detail::saturating_total_len(bufs); }

    // As `IoSlice::advance`.
    KELP_API void advance(usize n);
    KELP_API static ::std::span<IoSliceMut> advance(::std::span<IoSliceMut> bufs, usize n);

private:
    detail::IoVec vec_;
};


// Whether a buffer must be zeroed before a reader sees it. Readers that hand the buffer straight
// to the kernel never look at its old contents and report `nop()`.
class Initializer {
public:
    static constexpr Initializer zeroing() { return Initializer(true); }
    static constexpr Initializer nop() { return Initializer(false); }
    constexpr bool should_initialize() const { return zero_; }
    // Zeroes the buffer when this initializer asks for it.
    KELP_API void initialize(::std::span<u8> buf) const;

private:
    constexpr explicit Initializer(bool zero) : zero_(zero) {}
    bool zero_;
};

// Where a seek counts from: the start (unsigned offset), the end or the current position
// (signed offsets).
class SeekFrom {
public:
    enum class Whence : u8 { Start, End, Current };

    static constexpr SeekFrom Start(u64 offset) { return SeekFrom(Whence::Start, static_cast<i64>(offset)); }
    static constexpr SeekFrom End(i64 offset) { return SeekFrom(Whence::End, offset); }
    static constexpr SeekFrom Current(i64 offset) { return SeekFrom(Whence::Current, offset); }

    constexpr Whence whence() const { return whence_; }
    // The offset of a `Start` seek.
    constexpr u64 start() const { return static_cast<u64>(offset_); }
    // The offset of an `End` or `Current` seek.
    constexpr i64 offset() const { return offset_; }

    friend constexpr bool operator==(SeekFrom, SeekFrom) = default;

private:
    constexpr SeekFrom(Whence w, i64 offset) : whence_(w), offset_(offset) {}
    Whence whence_;
    i64 offset_;
};

}  // namespace kelp::std::io

namespace kelp::core::fmt {
// The viewed bytes as a list of numbers.
template <>
struct Debug<::kelp::std::io::IoSlice> {
    KELP_API static Result fmt(const ::kelp::std::io::IoSlice& s, Formatter& f);
};
template <>
struct Debug<::kelp::std::io::IoSliceMut> {
    KELP_API static Result fmt(const ::kelp::std::io::IoSliceMut& s, Formatter& f);
};
// Initializer(true) when it zeroes.
template <>
struct Debug<::kelp::std::io::Initializer> {
    KELP_API static Result fmt(const ::kelp::std::io::Initializer& i, Formatter& f);
};
// Start(0), End(-3), Current(5).
template <>
struct Debug<::kelp::std::io::SeekFrom> {
    KELP_API static Result fmt(const ::kelp::std::io::SeekFrom& s, Formatter& f);
};
}  // namespace kelp::core::fmt
