// `Result<T, E>`: either a success value or an error. `KELP_TRY` propagates the error early.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "core/src/meta/meta.h"
#include "core/src/option/option.h"
#include "core/src/ptr/ptr.h"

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
template <class T>
inline constexpr bool no_debug_form = false;

// The panic of `unwrap` and friends: "{msg}: {value:?}". Specialised next to the formatting traits
// for every type with a debug form; a type without one cannot be unwrapped, so that every file of
// a program gives the same message.
template <class E, class = void>
struct UnwrapFailed {
    static_assert(no_debug_form<E>,
                  "Result::unwrap, expect, unwrap_err and expect_err show the other side's debug form: give it a "
                  "kelp::core::fmt::Debug implementation, and include \"core/src/fmt/fmt.h\" (or \"kelp.h\")");
    [[noreturn]] static void fail(::kelp::str, const E&, Location) { __builtin_trap(); }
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

namespace detail {

struct OkTag {
    explicit constexpr OkTag(int) {}
};
struct ErrTag {
    explicit constexpr ErrTag(int) {}
};

// The storage of `Result`: a union and a tag. Trivially copyable when both sides are (so small
// results travel in registers); otherwise its special members follow the panic-safety rule of
// core/src/ptr/ptr.h, and its destructor and move assignment may panic, unconditionally (a
// condition on the element types would make recursive types impossible). A moved-from result
// keeps its side and holds the moved-from value.
template <class V, class E, bool = __is_trivially_copyable(V) && __is_trivially_copyable(E)>
struct ResultStorage {
    union {
        V val_;
        E err_;
    };
    bool ok_;

    template <class... A>
    constexpr ResultStorage(OkTag, A&&... a) : val_(::std::forward<A>(a)...), ok_(true) {}
    template <class... A>
    constexpr ResultStorage(ErrTag, A&&... a) : err_(::std::forward<A>(a)...), ok_(false) {}
};

template <class V, class E>
struct ResultStorage<V, E, false> {
    union {
        V val_;
        E err_;
    };
    bool ok_;

    template <class... A>
    ResultStorage(OkTag, A&&... a) : val_(::std::forward<A>(a)...), ok_(true) {}
    template <class... A>
    ResultStorage(ErrTag, A&&... a) : err_(::std::forward<A>(a)...), ok_(false) {}
    ResultStorage(const ResultStorage& o) requires(::kelp::core::meta::copy_constructible<V> && ::kelp::core::meta::copy_constructible<E>)
        : ok_(o.ok_) {
        if (ok_)
            ::new (static_cast<void*>(&val_)) V(o.val_);
        else
            ::new (static_cast<void*>(&err_)) E(o.err_);
    }
    ResultStorage(ResultStorage&& o) noexcept : ok_(o.ok_) { take(o); }
    ResultStorage& operator=(const ResultStorage& o)
        requires(::kelp::core::meta::copy_constructible<V> && ::kelp::core::meta::copy_constructible<E>)
    {
        if (this != &o) {
            ResultStorage fresh(o);  // a copy that panics changes nothing
            *this = ::std::move(fresh);
        }
        return *this;
    }
    // The old value is dropped last, after the new one is in place: `o` may be owned by it, and a
    // panicking drop leaves this result holding the new value.
    ResultStorage& operator=(ResultStorage&& o) noexcept(false) {
        if (this != &o) {
            ResultStorage old(::std::move(*this));
            destroy();  // the moved-from shell: never panics
            ok_ = o.ok_;
            take(o);
        }
        return *this;
    }
    ~ResultStorage() noexcept(false) { destroy(); }

private:
    // Moves o's value into the raw union; ok_ already says which side.
    void take(ResultStorage& o) noexcept {
        core::ptr::assert_moves_without_panic<V>();
        core::ptr::assert_moves_without_panic<E>();
        if (ok_)
            ::new (static_cast<void*>(&val_)) V(::std::move(o.val_));
        else
            ::new (static_cast<void*>(&err_)) E(::std::move(o.err_));
    }
    void destroy() {
        if (ok_)
            val_.~V();
        else
            err_.~E();
    }
};

}  // namespace detail

template <class T, class E>
class [[nodiscard]] Result : detail::ResultStorage<typename Slot<T>::type, E> {
    using TS = typename Slot<T>::type;
    using S = detail::ResultStorage<TS, E>;
    template <class U>
    using ref_t = ::std::add_lvalue_reference_t<U>;

public:
    using value_type = T;
    using error_type = E;

    template <class U>
        requires ::kelp::core::meta::constructible<T, U&&>
    Result(OkValue<U>&& ok) : S(detail::OkTag(0), slot_arg(::std::forward<U>(ok.value))) {}
    template <class G>
        requires ::kelp::core::meta::constructible<E, G&&>
    Result(ErrValue<G>&& err) : S(detail::ErrTag(0), ::std::forward<G>(err.value)) {}
    static Result from_ok(T v) { return Result(OkValue<T>{::std::forward<T>(v)}); }
    static Result from_err(E e) { return Result(ErrValue<E>{::std::move(e)}); }

    bool is_ok() const { return S::ok_; }
    bool is_err() const { return !S::ok_; }

    Option<T> ok() && {
        if (S::ok_) return Option<T>(static_cast<T&&>(Slot<T>::get(S::val_)));
        return {};
    }
    Option<E> err() && {
        if (!S::ok_) return Option<E>(::std::move(S::err_));
        return {};
    }

    // The value; panics with "called `Result::unwrap()` on an `Err` value: {error:?}".
    T unwrap(Location loc = Location::caller()) && {
        if (!S::ok_) unwrap_failed("called `Result::unwrap()` on an `Err` value", S::err_, loc);
        return static_cast<T&&>(Slot<T>::get(S::val_));
    }
    // The value; panics with "{msg}: {error:?}".
    T expect(::kelp::str msg, Location loc = Location::caller()) && {
        if (!S::ok_) unwrap_failed(msg, S::err_, loc);
        return static_cast<T&&>(Slot<T>::get(S::val_));
    }
    // The error; panics with "called `Result::unwrap_err()` on an `Ok` value: {value:?}".
    E unwrap_err(Location loc = Location::caller()) && {
        if (S::ok_) unwrap_failed("called `Result::unwrap_err()` on an `Ok` value", Slot<T>::get(S::val_), loc);
        return ::std::move(S::err_);
    }
    E expect_err(::kelp::str msg, Location loc = Location::caller()) && {
        if (S::ok_) unwrap_failed(msg, Slot<T>::get(S::val_), loc);
        return ::std::move(S::err_);
    }
    // Unchecked access for code that has just tested `is_ok()` / `is_err()`.
    T unwrap_unchecked() && { return static_cast<T&&>(Slot<T>::get(S::val_)); }
    E unwrap_err_unchecked() && { return ::std::move(S::err_); }
    ref_t<const ::std::remove_reference_t<T>> value() const& { return Slot<T>::get(S::val_); }
    ref_t<T> value() & { return Slot<T>::get(S::val_); }
    const E& error() const& { return S::err_; }
    E& error() & { return S::err_; }

    T unwrap_or(T fallback) && {
        return S::ok_ ? static_cast<T&&>(Slot<T>::get(S::val_)) : static_cast<T&&>(fallback);
    }
    template <class F>
    T unwrap_or_else(F&& f) && {
        return S::ok_ ? static_cast<T&&>(Slot<T>::get(S::val_)) : ::std::forward<F>(f)(::std::move(S::err_));
    }

    // (Deduced return types: a trailing one is rebuilt for every Result<T, E> the program names.)
    template <class F>
    auto map(F&& f) && {
        using R = Result<::kelp::core::meta::call_result<F, T&&>, E>;
        if (S::ok_) return R::from_ok(::std::forward<F>(f)(static_cast<T&&>(Slot<T>::get(S::val_))));
        return R::from_err(::std::move(S::err_));
    }
    template <class F>
    auto map_err(F&& f) && {
        using R = Result<T, ::kelp::core::meta::call_result<F, E&&>>;
        if (S::ok_) return R::from_ok(static_cast<T&&>(Slot<T>::get(S::val_)));
        return R::from_err(::std::forward<F>(f)(::std::move(S::err_)));
    }
    template <class F>
    auto and_then(F&& f) && {
        using R = ::kelp::core::meta::call_result<F, T&&>;
        if (S::ok_) return R(::std::forward<F>(f)(static_cast<T&&>(Slot<T>::get(S::val_))));
        return R::from_err(::std::move(S::err_));
    }

private:
    // What the success slot is built from: the value, or the address of a referenced one.
    template <class U>
    static decltype(auto) slot_arg(U&& v) {
        if constexpr (::kelp::core::meta::is_reference<T>)
            return &v;
        else
            return static_cast<U&&>(v);
    }
};

// A template rather than a hidden friend, which every Result<T, E> would declare again; the
// second operand still converts (`r == Ok(1)`).
template <class T, class E>
bool operator==(const Result<T, E>& a, const ::std::type_identity_t<Result<T, E>>& b) {
    if (a.is_ok() != b.is_ok()) return false;
    if (a.is_ok()) return a.value() == b.value();
    return a.error() == b.error();
}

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
