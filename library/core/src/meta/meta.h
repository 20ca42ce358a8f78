// Type properties for the owners' constraints, over the compiler's built-ins: <type_traits>'
// class templates cost every header that names them an instantiation chain per type, which
// added up to a sixth of what including kelp.h costs.
#pragma once

namespace kelp::core::meta {

namespace detail {
template <class T>
void implicitly(T) noexcept;
}  // namespace detail

template <class T, class U>
concept same = __is_same(T, U);

// T can be built from A... (direct initialisation).
template <class T, class... A>
concept constructible = __is_constructible(T, A...);

template <class T>
concept copy_constructible = __is_constructible(T, const T&);

template <class T>
concept default_constructible = __is_constructible(T);

template <class T, class U>
concept assignable = __is_assignable(T, U);

// F converts implicitly to T (an object type; void and arrays are never asked for).
#if defined(__clang__)
template <class F, class T>
concept convertible = __is_convertible_to(F, T);
#else
template <class F, class T>
concept convertible = requires(F&& f) { detail::implicitly<T>(static_cast<F&&>(f)); };
#endif

template <class D, class B>
concept derived = __is_base_of(B, D);

// f(a...) is well formed and its result converts to R (any result when R is void).
template <class F, class R, class... A>
concept invocable_r =
    requires(F&& f, A&&... a) { static_cast<F&&>(f)(static_cast<A&&>(a)...); } &&
    (__is_same(R, void) ||
     requires(F&& f, A&&... a) { detail::implicitly<R>(static_cast<F&&>(f)(static_cast<A&&>(a)...)); });

// Only for unevaluated operands.
template <class T>
T&& declval() noexcept;

// The type of f(a...) for a callable object or function F.
template <class F, class... A>
using call_result = decltype(declval<F>()(declval<A>()...));

template <class T>
inline constexpr bool is_reference = false;
template <class T>
inline constexpr bool is_reference<T&> = true;
template <class T>
inline constexpr bool is_reference<T&&> = true;

}  // namespace kelp::core::meta
