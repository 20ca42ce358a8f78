// `Cursor<T>`: a position over bytes in memory. Reading, buffered reading and seeking work over a
// `Vec<u8>` (owned or borrowed) or a byte span; writing over an owned or borrowed `Vec<u8>`.
#pragma once

#include <cstring>
#include <type_traits>

#include "core/src/meta/meta.h"
#include "std/src/io/streams.h"

namespace kelp::std::io {

template <class T>
class Cursor;

namespace detail {
// Writes buf at *pos into vec: zero-fills up to pos, overwrites what is there and appends the
// rest. Returns buf.size() and moves *pos past the written bytes.
KELP_API usize vec_write(u64& pos, Vec<u8>& vec, ::std::span<const u8> buf);
KELP_API usize vec_write_vectored(u64& pos, Vec<u8>& vec, ::std::span<const IoSlice> bufs);
// The new position of a seek from `base` by `offset`; kind `InvalidInput` "invalid seek to a
// negative or overflowing position" when it would leave 0..=u64::MAX.
KELP_API Result<u64> seek_position(u64 base, i64 offset);

inline ::std::span<const u8> cursor_bytes(const Vec<u8>& v) { return v.as_slice(); }
inline ::std::span<const u8> cursor_bytes(::std::span<const u8> s) { return s; }
inline ::std::span<const u8> cursor_bytes(::std::span<u8> s) { return s; }

template <class T>
inline constexpr bool writes_vec = ::std::is_same_v<T, Vec<u8>> || ::std::is_same_v<T, Vec<u8>&>;

struct NoWrite {};

template <class C>
class CursorWrite : public Write {
public:
    Result<usize> write(::std::span<const u8> buf) override {
        C& c = static_cast<C&>(*this);
        return Ok(vec_write(c.pos_, c.inner_, buf));
    }
    Result<usize> write_vectored(::std::span<const IoSlice> bufs) override {
        C& c = static_cast<C&>(*this);
        return Ok(vec_write_vectored(c.pos_, c.inner_, bufs));
    }
    bool is_write_vectored() const override { return true; }
    Result<Unit> flush() override { return Ok(); }
};
}  // namespace detail

template <class T>
class Cursor final : public BufRead,
                     public Seek,
                     public ::std::conditional_t<detail::writes_vec<T>, detail::CursorWrite<Cursor<T>>, detail::NoWrite> {
    friend class detail::CursorWrite<Cursor<T>>;

public:
    // A cursor at position 0; T is held as given (a reference type borrows).
    explicit Cursor(T inner) : inner_(static_cast<T&&>(inner)) {}

    u64 position() const { return pos_; }
    // Any position is allowed; reads past the end give end of stream, writes zero-fill the gap.
    void set_position(u64 pos) { pos_ = pos; }
    const ::std::remove_reference_t<T>& get_ref() const { return inner_; }
    ::std::remove_reference_t<T>& get_mut() { return inner_; }
    ::std::remove_cvref_t<T> into_inner() && requires(!::kelp::core::meta::is_reference<T>) { return ::std::move(inner_); }

    Result<usize> read(::std::span<u8> buf) override {
        ::std::span<const u8> rest = remaining();
        usize n = rest.size() < buf.size() ? rest.size() : buf.size();
        if (n != 0) ::std::memcpy(buf.data(), rest.data(), n);
        pos_ += n;
        return Ok(n);
    }
    // Fills the slices in order until the bytes run out.
    Result<usize> read_vectored(::std::span<IoSliceMut> bufs) override {
        usize total = 0;
        for (IoSliceMut& b : bufs) {
            usize n = read(b.as_mut_slice()).unwrap_unchecked();
            total += n;
            if (n < b.len()) break;
        }
        return Ok(total);
    }
    Initializer initializer() const override { return Initializer::nop(); }
    Result<::std::span<const u8>> fill_buf() override { return Ok(remaining()); }
    void consume(usize amt) override { pos_ += amt; }
    Result<u64> seek(SeekFrom style) override {
        u64 base;
        switch (style.whence()) {
            case SeekFrom::Whence::Start: pos_ = style.start(); return Ok(pos_);
            case SeekFrom::Whence::End: base = detail::cursor_bytes(inner_).size(); break;
            default: base = pos_; break;
        }
        u64 p = KELP_TRY(detail::seek_position(base, style.offset()));
        pos_ = p;
        return Ok(p);
    }

private:
    ::std::span<const u8> remaining() const {
        ::std::span<const u8> all = detail::cursor_bytes(inner_);
        return pos_ < all.size() ? all.subspan(static_cast<usize>(pos_)) : ::std::span<const u8>();
    }

    T inner_;
    u64 pos_ = 0;
};

}  // namespace kelp::std::io
