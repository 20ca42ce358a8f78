// `Option<T>`: a value that may be absent. Also `Option<T&>`, a nullable reference.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "core/src/meta/meta.h"
#include "core/src/panicking/panicking.h"
#include "core/src/ptr/ptr.h"

namespace kelp {

namespace core::result {
template <class T, class E>
class Result;
}

namespace alloc::boxed {
template <class T>
class Box;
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

namespace detail {

struct Empty {};
struct InPlace {
    explicit constexpr InPlace(int) {}
};

// The storage of `Option<T>`: a union and a tag. When T is trivially copyable so is the storage
// (and the option, which then travels in registers); otherwise its special members follow the
// panic-safety rule of core/src/ptr/ptr.h and its destructor and move assignment may panic,
// unconditionally (a condition on T would make recursive types impossible).
template <class T, bool = __is_trivially_copyable(T)>
struct OptionStorage {
    union {
        Empty none_;
        T value_;
    };
    bool some_;

    constexpr OptionStorage() noexcept : none_(), some_(false) {}
    template <class... A>
    constexpr explicit OptionStorage(InPlace, A&&... a) : value_(::std::forward<A>(a)...), some_(true) {}

    constexpr bool has() const { return some_; }
    constexpr T& ref() { return value_; }
    constexpr const T& ref() const { return value_; }
    // Precondition: empty.
    template <class... A>
    constexpr void construct(A&&... a) {
        ::new (static_cast<void*>(&value_)) T(::std::forward<A>(a)...);
        some_ = true;
    }
    // Precondition: holding a value.
    constexpr void destroy() { some_ = false; }
};

template <class T>
struct OptionStorage<T, false> {
    union {
        Empty none_;
        T value_;
    };
    bool some_;

    OptionStorage() noexcept : none_(), some_(false) {}
    template <class... A>
    explicit OptionStorage(InPlace, A&&... a) : value_(::std::forward<A>(a)...), some_(true) {}
    OptionStorage(const OptionStorage& o) requires ::kelp::core::meta::copy_constructible<T> : none_(), some_(false) {
        if (o.some_) construct(o.value_);
    }
    // Leaves `o` empty.
    OptionStorage(OptionStorage&& o) noexcept : none_(), some_(false) {
        core::ptr::assert_moves_without_panic<T>();
        if (o.some_) {
            construct(::std::move(o.value_));
            o.destroy();
        }
    }
    OptionStorage& operator=(const OptionStorage& o) requires ::kelp::core::meta::copy_constructible<T> {
        if (this != &o) {
            OptionStorage fresh(o);  // a copy that panics changes nothing
            *this = ::std::move(fresh);
        }
        return *this;
    }
    // The old value is dropped last, after the new one is in place: `o` may be owned by it
    // (`cur = std::move(cur->next)`), and a panicking drop leaves this option holding the new value.
    OptionStorage& operator=(OptionStorage&& o) noexcept(false) {
        if (this != &o) {
            OptionStorage old(::std::move(*this));
            if (o.some_) {
                construct(::std::move(o.value_));
                o.destroy();
            }
        }
        return *this;
    }
    ~OptionStorage() noexcept(false) {
        if (some_) destroy();
    }

    bool has() const { return some_; }
    T& ref() { return value_; }
    const T& ref() const { return value_; }
    template <class... A>
    void construct(A&&... a) {
        ::new (static_cast<void*>(&value_)) T(::std::forward<A>(a)...);
        some_ = true;
    }
    // The tag goes first: if the destructor panics, the option is already empty.
    void destroy() {
        some_ = false;
        value_.T::~T();
    }
};

// `Option<Box<T>>` is one pointer, the null box meaning `None` (defined in alloc/src/boxed/boxed.h).
template <class T>
struct OptionStorage<::kelp::alloc::boxed::Box<T>, false>;

}  // namespace detail

template <class T>
class Option : detail::OptionStorage<T> {
    // Option<T&> is the specialisation below; an rvalue reference cannot be held.
    static_assert(!::kelp::core::meta::is_reference<T>, "Option holds values or lvalue references");
    using S = detail::OptionStorage<T>;

public:
    using value_type = T;

    constexpr Option() noexcept = default;
    constexpr Option(NoneType) noexcept : Option() {}
    template <class U = T>
        requires(::kelp::core::meta::constructible<T, U &&> && !::std::is_same_v<::std::remove_cvref_t<U>, Option> &&
                 !::std::is_same_v<::std::remove_cvref_t<U>, NoneType>)
    constexpr Option(U&& v) : S(detail::InPlace(0), ::std::forward<U>(v)) {}

    Option& operator=(NoneType) {
        reset();
        return *this;
    }

    constexpr bool is_some() const { return S::has(); }
    constexpr bool is_none() const { return !S::has(); }
    explicit constexpr operator bool() const { return S::has(); }

    // The value; panics with "called `Option::unwrap()` on a `None` value" when absent.
    T unwrap(Location loc = Location::caller()) && {
        if (!S::has()) core::panicking::panic("called `Option::unwrap()` on a `None` value", loc);
        return ::std::move(S::ref());
    }
    T unwrap(Location loc = Location::caller()) const& requires ::kelp::core::meta::copy_constructible<T> {
        if (!S::has()) core::panicking::panic("called `Option::unwrap()` on a `None` value", loc);
        return S::ref();
    }
    // The value; panics with `msg` when absent.
    T expect(::kelp::str msg, Location loc = Location::caller()) && {
        if (!S::has()) expect_failed(msg, loc);
        return ::std::move(S::ref());
    }
    T expect(::kelp::str msg, Location loc = Location::caller()) const& requires ::kelp::core::meta::copy_constructible<T> {
        if (!S::has()) expect_failed(msg, loc);
        return S::ref();
    }
    // The value without a check; the caller knows it is present.
    T unwrap_unchecked() && { return ::std::move(S::ref()); }
    T unwrap_or(T fallback) && { return S::has() ? ::std::move(S::ref()) : ::std::move(fallback); }
    T unwrap_or(T fallback) const& { return S::has() ? S::ref() : ::std::move(fallback); }
    template <class F>
    T unwrap_or_else(F&& f) && {
        return S::has() ? ::std::move(S::ref()) : ::std::forward<F>(f)();
    }
    T unwrap_or_default() && { return S::has() ? ::std::move(S::ref()) : T(); }

    // (Deduced return types: a trailing one is rebuilt for every Option<T> the program names.)
    template <class F>
    auto map(F&& f) && {
        using R = Option<::kelp::core::meta::call_result<F, T&&>>;
        if (S::has()) return R(::std::forward<F>(f)(::std::move(S::ref())));
        return R();
    }
    template <class F>
    auto map(F&& f) const& {
        using R = Option<::kelp::core::meta::call_result<F, const T&>>;
        if (S::has()) return R(::std::forward<F>(f)(S::ref()));
        return R();
    }
    template <class F>
    auto and_then(F&& f) && {
        using R = ::kelp::core::meta::call_result<F, T&&>;
        if (S::has()) return R(::std::forward<F>(f)(::std::move(S::ref())));
        return R();
    }
    template <class F>
    auto and_then(F&& f) const& {
        using R = ::kelp::core::meta::call_result<F, const T&>;
        if (S::has()) return R(::std::forward<F>(f)(S::ref()));
        return R();
    }
    template <class F>
    Option or_else(F&& f) && {
        if (S::has()) return ::std::move(*this);
        return ::std::forward<F>(f)();
    }
    // Ok(value), or Err(error) when absent.
    template <class E>
    Result<T, E> ok_or(E error) && {
        if (S::has()) return Result<T, E>::from_ok(::std::move(S::ref()));
        return Result<T, E>::from_err(::std::move(error));
    }

    // Moves the value out, leaving `None`.
    Option take() {
        Option out;
        if (S::has()) {
            out.S::construct(::std::move(S::ref()));
            S::destroy();
        }
        return out;
    }
    // Stores `v`, returning the previous value.
    Option replace(T v) {
        Option out = take();
        S::construct(::std::move(v));
        return out;
    }
    // Drops the current value (if any), then builds the new one in place.
    template <class... A>
    T& emplace(A&&... a) {
        reset();
        S::construct(::std::forward<A>(a)...);
        return S::ref();
    }
    T& get_or_insert(T v) {
        if (!S::has()) S::construct(::std::move(v));
        return S::ref();
    }
    Option<const T&> as_ref() const {
        if (S::has()) return Option<const T&>(S::ref());
        return {};
    }
    Option<T&> as_mut() {
        if (S::has()) return Option<T&>(S::ref());
        return {};
    }

    // Unchecked access for code that has just tested `is_some()`.
    T& operator*() & { return S::ref(); }
    const T& operator*() const& { return S::ref(); }
    T* operator->() { return &S::ref(); }
    const T* operator->() const { return &S::ref(); }

private:
    void reset() {
        if (S::has()) S::destroy();
    }
};

// Templates rather than hidden friends, which every Option<T> would declare again; the second
// operand still converts (`opt == Some(1)`, `opt == 1`).
template <class T>
bool operator==(const Option<T>& a, const ::std::type_identity_t<Option<T>>& b) {
    if (a.is_some() != b.is_some()) return false;
    return a.is_none() || *a == *b;
}
template <class T>
bool operator==(const Option<T>& a, NoneType) {
    return a.is_none();
}

// A nullable reference: `None` or a borrowed T.
template <class T>
class Option<T&> {
public:
    using value_type = T&;

    constexpr Option() noexcept = default;
    constexpr Option(NoneType) noexcept {}
    constexpr Option(T& v) noexcept : ptr_(&v) {}
    template <class U>
        requires(::kelp::core::meta::convertible<U*, T*> && !::std::is_same_v<U, T>)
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
    auto map(F&& f) const -> Option<::kelp::core::meta::call_result<F, T&>> {
        if (ptr_) return ::std::forward<F>(f)(*ptr_);
        return {};
    }
    template <class F>
    auto and_then(F&& f) const -> ::kelp::core::meta::call_result<F, T&> {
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
