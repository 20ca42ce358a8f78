// `Option<T>`: a value that may be absent. Also `Option<T&>`, a nullable reference.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "core/src/panicking/panicking.h"

namespace kelp {

namespace core::result {
template <class T, class E>
class Result;
}

namespace core::option {

using core::result::Result;

struct NoneType {
    explicit constexpr NoneType(int) {}
};

// Panics with the caller's message, as `expect` does on a `None`.
[[noreturn]] KELP_API void expect_failed(::kelp::str msg, Location loc = Location::caller());

template <class T>
class Option;

template <class T>
struct is_option : ::std::false_type {};
template <class T>
struct is_option<Option<T>> : ::std::true_type {};

template <class T>
class Option {
    static_assert(!::std::is_reference_v<T> || ::std::is_lvalue_reference_v<T>);

public:
    using value_type = T;

    constexpr Option() noexcept : none_(), some_(false) {}
    constexpr Option(NoneType) noexcept : Option() {}
    template <class U = T>
        requires(::std::is_constructible_v<T, U &&> && !::std::is_same_v<::std::remove_cvref_t<U>, Option> &&
                 !::std::is_same_v<::std::remove_cvref_t<U>, NoneType>)
    constexpr Option(U&& v) : value_(::std::forward<U>(v)), some_(true) {}

    Option(const Option& o) requires ::std::is_copy_constructible_v<T> : some_(o.some_) {
        if (some_) ::new (&value_) T(o.value_);
    }
    Option(Option&& o) noexcept(::std::is_nothrow_move_constructible_v<T>) : some_(o.some_) {
        if (some_) ::new (&value_) T(::std::move(o.value_));
    }
    // `o` may be owned by our own value (walking a chain: `cur = std::move(cur->next)`), so its
    // value is taken before ours is destroyed.
    Option& operator=(const Option& o) requires ::std::is_copy_constructible_v<T> {
        if (this != &o) {
            if (o.some_) {
                T v(o.value_);
                emplace(::std::move(v));
            } else {
                reset();
            }
        }
        return *this;
    }
    Option& operator=(Option&& o) noexcept(::std::is_nothrow_move_constructible_v<T>) {
        if (this != &o) {
            if (!o.some_) {
                reset();
            } else if (!some_) {
                emplace(::std::move(o.value_));
            } else {
                T v(::std::move(o.value_));
                emplace(::std::move(v));
            }
        }
        return *this;
    }
    Option& operator=(NoneType) {
        reset();
        return *this;
    }
    ~Option() noexcept(::std::is_nothrow_destructible_v<T>) { reset(); }

    constexpr bool is_some() const { return some_; }
    constexpr bool is_none() const { return !some_; }
    explicit constexpr operator bool() const { return some_; }

    // The value; panics with "called `Option::unwrap()` on a `None` value" when absent.
    T unwrap(Location loc = Location::caller()) && {
        if (!some_) core::panicking::panic("called `Option::unwrap()` on a `None` value", loc);
        return ::std::move(value_);
    }
    T unwrap(Location loc = Location::caller()) const& requires ::std::is_copy_constructible_v<T> {
        if (!some_) core::panicking::panic("called `Option::unwrap()` on a `None` value", loc);
        return value_;
    }
    // The value; panics with `msg` when absent.
    T expect(::kelp::str msg, Location loc = Location::caller()) && {
        if (!some_) expect_failed(msg, loc);
        return ::std::move(value_);
    }
    T expect(::kelp::str msg, Location loc = Location::caller()) const& requires ::std::is_copy_constructible_v<T> {
        if (!some_) expect_failed(msg, loc);
        return value_;
    }
    // The value without a check; the caller knows it is present.
    T unwrap_unchecked() && { return ::std::move(value_); }
    T unwrap_or(T fallback) && { return some_ ? ::std::move(value_) : ::std::move(fallback); }
    T unwrap_or(T fallback) const& { return some_ ? value_ : ::std::move(fallback); }
    template <class F>
    T unwrap_or_else(F&& f) && {
        return some_ ? ::std::move(value_) : ::std::forward<F>(f)();
    }
    T unwrap_or_default() && { return some_ ? ::std::move(value_) : T(); }

    template <class F>
    auto map(F&& f) && -> Option<::std::invoke_result_t<F, T&&>> {
        if (some_) return ::std::forward<F>(f)(::std::move(value_));
        return {};
    }
    template <class F>
    auto map(F&& f) const& -> Option<::std::invoke_result_t<F, const T&>> {
        if (some_) return ::std::forward<F>(f)(value_);
        return {};
    }
    template <class F>
    auto and_then(F&& f) && -> ::std::invoke_result_t<F, T&&> {
        if (some_) return ::std::forward<F>(f)(::std::move(value_));
        return {};
    }
    template <class F>
    auto and_then(F&& f) const& -> ::std::invoke_result_t<F, const T&> {
        if (some_) return ::std::forward<F>(f)(value_);
        return {};
    }
    template <class F>
    Option or_else(F&& f) && {
        if (some_) return ::std::move(*this);
        return ::std::forward<F>(f)();
    }
    // Ok(value), or Err(error) when absent.
    template <class E>
    Result<T, E> ok_or(E error) && {
        if (some_) return Result<T, E>::from_ok(::std::move(value_));
        return Result<T, E>::from_err(::std::move(error));
    }

    // Moves the value out, leaving `None`.
    Option take() {
        Option out(::std::move(*this));
        reset();
        return out;
    }
    // Stores `v`, returning the previous value.
    Option replace(T v) {
        Option out = take();
        emplace(::std::move(v));
        return out;
    }
    template <class... A>
    T& emplace(A&&... a) {
        reset();
        ::new (&value_) T(::std::forward<A>(a)...);
        some_ = true;
        return value_;
    }
    T& get_or_insert(T v) {
        if (!some_) emplace(::std::move(v));
        return value_;
    }
    Option<const T&> as_ref() const {
        if (some_) return Option<const T&>(value_);
        return {};
    }
    Option<T&> as_mut() {
        if (some_) return Option<T&>(value_);
        return {};
    }

    // Unchecked access for code that has just tested `is_some()`.
    T& operator*() & { return value_; }
    const T& operator*() const& { return value_; }
    T* operator->() { return &value_; }
    const T* operator->() const { return &value_; }

    friend bool operator==(const Option& a, const Option& b) {
        if (a.some_ != b.some_) return false;
        return !a.some_ || a.value_ == b.value_;
    }
    friend bool operator==(const Option& a, NoneType) { return !a.some_; }

private:
    void reset() {
        if (some_) {
            some_ = false;
            value_.~T();
        }
    }

    struct Empty {};
    union {
        Empty none_;
        T value_;
    };
    bool some_;
};

// A nullable reference: `None` or a borrowed T.
template <class T>
class Option<T&> {
public:
    using value_type = T&;

    constexpr Option() noexcept = default;
    constexpr Option(NoneType) noexcept {}
    constexpr Option(T& v) noexcept : ptr_(&v) {}
    template <class U>
        requires(::std::is_convertible_v<U*, T*> && !::std::is_same_v<U, T>)
    constexpr Option(Option<U&> o) noexcept : ptr_(o.is_some() ? &*o : nullptr) {}

    constexpr bool is_some() const { return ptr_ != nullptr; }
    constexpr bool is_none() const { return ptr_ == nullptr; }
    explicit constexpr operator bool() const { return ptr_ != nullptr; }

    T& unwrap(Location loc = Location::caller()) const {
        if (!ptr_) core::panicking::panic("called `Option::unwrap()` on a `None` value", loc);
        return *ptr_;
    }
    T& expect(::kelp::str msg, Location loc = Location::caller()) const {
        if (!ptr_) expect_failed(msg, loc);
        return *ptr_;
    }
    T& unwrap_or(T& fallback) const { return ptr_ ? *ptr_ : fallback; }
    template <class F>
    auto map(F&& f) const -> Option<::std::invoke_result_t<F, T&>> {
        if (ptr_) return ::std::forward<F>(f)(*ptr_);
        return {};
    }
    template <class F>
    auto and_then(F&& f) const -> ::std::invoke_result_t<F, T&> {
        if (ptr_) return ::std::forward<F>(f)(*ptr_);
        return {};
    }
    template <class E>
    Result<T&, E> ok_or(E error) const {
        if (ptr_) return Result<T&, E>::from_ok(*ptr_);
        return Result<T&, E>::from_err(::std::move(error));
    }
    // An owned copy of the referenced value.
    Option<::std::remove_const_t<T>> cloned() const {
        if (ptr_) return Option<::std::remove_const_t<T>>(*ptr_);
        return {};
    }
    Option take() {
        Option out = *this;
        ptr_ = nullptr;
        return out;
    }
    Option<const T&> as_ref() const { return *this; }

    T& operator*() const { return *ptr_; }
    T* operator->() const { return ptr_; }

    friend bool operator==(const Option& a, const Option& b) {
        if (a.is_some() != b.is_some()) return false;
        return !a.ptr_ || *a.ptr_ == *b.ptr_;
    }
    friend bool operator==(const Option& a, NoneType) { return !a.ptr_; }

private:
    T* ptr_ = nullptr;
};

}  // namespace core::option

using core::option::Option;
inline constexpr core::option::NoneType None{0};

// `Some(v)`: an `Option` holding a copy of (or the moved) v.
template <class T>
constexpr Option<::std::decay_t<T>> Some(T&& v) {
    return Option<::std::decay_t<T>>(::std::forward<T>(v));
}

template <class T>
struct is_trivially_relocatable<Option<T>> {
    static constexpr bool value = is_trivially_relocatable_v<T>;
};

}  // namespace kelp
