// `Result<T, E>`: either a success value or an error. `KELP_TRY` propagates the error early.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "core/src/option/option.h"

namespace kelp {

namespace core::result {

template <class T>
struct OkValue {
    T value;
};
template <class E>
struct ErrValue {
    E value;
};

namespace detail {
// Hook for the error's debug form in `unwrap_failed`; the formatting layer specialises it.
template <class E, class = void>
struct UnwrapFailed {
    [[noreturn]] static void fail(::kelp::str msg, const E&, Location loc) {
        core::panicking::detail::panic_fragments(&msg, 1, loc);
    }
};
}  // namespace detail

// Panics with "{msg}: {error:?}".
template <class E>
[[noreturn]] void unwrap_failed(::kelp::str msg, const E& error, Location loc = Location::caller()) {
    detail::UnwrapFailed<E>::fail(msg, error, loc);
}

template <class T, class E>
class Result;

template <class T>
struct is_result : ::std::false_type {};
template <class T, class E>
struct is_result<Result<T, E>> : ::std::true_type {};

// Storage slot for a success value; references are held as pointers.
template <class T>
struct Slot {
    using type = T;
    static T& get(type& v) { return v; }
    static const T& get(const type& v) { return v; }
};
template <class T>
struct Slot<T&> {
    using type = T*;
    static T& get(type p) { return *p; }
};

template <class T, class E>
class Result {
    using TS = typename Slot<T>::type;
    template <class U>
    using ref_t = ::std::add_lvalue_reference_t<U>;

public:
    using value_type = T;
    using error_type = E;

    template <class U>
        requires ::std::is_constructible_v<T, U&&>
    Result(OkValue<U>&& ok) : ok_(true) {
        construct_ok(::std::forward<U>(ok.value));
    }
    template <class G>
        requires ::std::is_constructible_v<E, G&&>
    Result(ErrValue<G>&& err) : ok_(false) {
        ::new (&err_) E(::std::forward<G>(err.value));
    }
    static Result from_ok(T v) { return Result(OkValue<T>{::std::forward<T>(v)}); }
    static Result from_err(E e) { return Result(ErrValue<E>{::std::move(e)}); }

    Result(const Result& o) requires(::std::is_copy_constructible_v<TS> && ::std::is_copy_constructible_v<E>)
        : ok_(o.ok_) {
        if (ok_)
            ::new (&val_) TS(o.val_);
        else
            ::new (&err_) E(o.err_);
    }
    Result(Result&& o) noexcept(::std::is_nothrow_move_constructible_v<TS> && ::std::is_nothrow_move_constructible_v<E>)
        : ok_(o.ok_) {
        if (ok_)
            ::new (&val_) TS(::std::move(o.val_));
        else
            ::new (&err_) E(::std::move(o.err_));
    }
    Result& operator=(Result o) noexcept(::std::is_nothrow_move_constructible_v<TS> &&
                                         ::std::is_nothrow_move_constructible_v<E>) {
        destroy();
        ok_ = o.ok_;
        if (ok_)
            ::new (&val_) TS(::std::move(o.val_));
        else
            ::new (&err_) E(::std::move(o.err_));
        return *this;
    }
    ~Result() noexcept(::std::is_nothrow_destructible_v<TS> && ::std::is_nothrow_destructible_v<E>) { destroy(); }

    bool is_ok() const { return ok_; }
    bool is_err() const { return !ok_; }

    Option<T> ok() && {
        if (ok_) return Option<T>(static_cast<T&&>(Slot<T>::get(val_)));
        return {};
    }
    Option<E> err() && {
        if (!ok_) return Option<E>(::std::move(err_));
        return {};
    }

    // The value; panics with "called `Result::unwrap()` on an `Err` value: {error:?}".
    T unwrap(Location loc = Location::caller()) && {
        if (!ok_) unwrap_failed("called `Result::unwrap()` on an `Err` value", err_, loc);
        return static_cast<T&&>(Slot<T>::get(val_));
    }
    // The value; panics with "{msg}: {error:?}".
    T expect(::kelp::str msg, Location loc = Location::caller()) && {
        if (!ok_) unwrap_failed(msg, err_, loc);
        return static_cast<T&&>(Slot<T>::get(val_));
    }
    // The error; panics with "called `Result::unwrap_err()` on an `Ok` value: {value:?}".
    E unwrap_err(Location loc = Location::caller()) && {
        if (ok_) unwrap_failed("called `Result::unwrap_err()` on an `Ok` value", Slot<T>::get(val_), loc);
        return ::std::move(err_);
    }
    E expect_err(::kelp::str msg, Location loc = Location::caller()) && {
        if (ok_) unwrap_failed(msg, Slot<T>::get(val_), loc);
        return ::std::move(err_);
    }
    // Unchecked access for code that has just tested `is_ok()` / `is_err()`.
    T unwrap_unchecked() && { return static_cast<T&&>(Slot<T>::get(val_)); }
    E unwrap_err_unchecked() && { return ::std::move(err_); }
    ref_t<const ::std::remove_reference_t<T>> value() const& { return Slot<T>::get(val_); }
    ref_t<T> value() & { return Slot<T>::get(val_); }
    const E& error() const& { return err_; }
    E& error() & { return err_; }

    T unwrap_or(T fallback) && { return ok_ ? static_cast<T&&>(Slot<T>::get(val_)) : static_cast<T&&>(fallback); }
    template <class F>
    T unwrap_or_else(F&& f) && {
        return ok_ ? static_cast<T&&>(Slot<T>::get(val_)) : ::std::forward<F>(f)(::std::move(err_));
    }

    template <class F>
    auto map(F&& f) && -> Result<::std::invoke_result_t<F, T&&>, E> {
        using R = Result<::std::invoke_result_t<F, T&&>, E>;
        if (ok_) return R::from_ok(::std::forward<F>(f)(static_cast<T&&>(Slot<T>::get(val_))));
        return R::from_err(::std::move(err_));
    }
    template <class F>
    auto map_err(F&& f) && -> Result<T, ::std::invoke_result_t<F, E&&>> {
        using R = Result<T, ::std::invoke_result_t<F, E&&>>;
        if (ok_) return R::from_ok(static_cast<T&&>(Slot<T>::get(val_)));
        return R::from_err(::std::forward<F>(f)(::std::move(err_)));
    }
    template <class F>
    auto and_then(F&& f) && -> ::std::invoke_result_t<F, T&&> {
        using R = ::std::invoke_result_t<F, T&&>;
        if (ok_) return ::std::forward<F>(f)(static_cast<T&&>(Slot<T>::get(val_)));
        return R::from_err(::std::move(err_));
    }

    friend bool operator==(const Result& a, const Result& b) {
        if (a.ok_ != b.ok_) return false;
        if (a.ok_) return Slot<T>::get(a.val_) == Slot<T>::get(b.val_);
        return a.err_ == b.err_;
    }

private:
    template <class U>
    void construct_ok(U&& v) {
        if constexpr (::std::is_reference_v<T>)
            val_ = &v;
        else
            ::new (&val_) TS(::std::forward<U>(v));
    }
    void destroy() {
        if (ok_)
            val_.~TS();
        else
            err_.~E();
    }

    union {
        TS val_;
        E err_;
    };
    bool ok_;
};

}  // namespace core::result

using core::result::Result;

// `Ok(v)` / `Err(e)`: convert to any `Result` whose value / error type can be built from v / e.
template <class T>
core::result::OkValue<::std::decay_t<T>> Ok(T&& v) {
    return {::std::forward<T>(v)};
}
inline core::result::OkValue<Unit> Ok() { return {Unit{}}; }
template <class E>
core::result::ErrValue<::std::decay_t<E>> Err(E&& e) {
    return {::std::forward<E>(e)};
}

template <class T, class E>
struct is_trivially_relocatable<Result<T, E>> {
    static constexpr bool value = is_trivially_relocatable_v<T> && is_trivially_relocatable_v<E>;
};

}  // namespace kelp

// Evaluates a `Result`; on an error returns it from the enclosing function (converted to that
// function's result type), otherwise yields the success value.
#define KELP_TRY(...)                                                           \
    ({                                                                          \
        auto kelp_try_result_ = (__VA_ARGS__);                                  \
        if (kelp_try_result_.is_err())                                          \
            return ::kelp::Err(::std::move(kelp_try_result_).unwrap_err_unchecked()); \
        ::std::move(kelp_try_result_).unwrap_unchecked();                       \
    })
