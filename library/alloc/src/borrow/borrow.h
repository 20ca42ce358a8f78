// `Cow<B>`: a value that is either borrowed (a view of type B) or owned (B's owned form, made
// only when needed), and the `ToOwned<B>` trait that links the two forms.
#pragma once

#include <concepts>
#include <utility>

#include "core/src/fmt/formatter.h"
#include "core/src/fmt/traits.h"
#include "core/src/option/option.h"

namespace kelp::alloc::borrow {

// Specialised per borrowed type B: `using Owned = ...;`, `static Owned to_owned(B)` (a copy) and
// `static B borrow(const Owned&)` (a view of the owned value).
template <class B>
struct ToOwned;

// Copy-on-write: holds a borrowed B, or an owned value of `ToOwned<B>::Owned`. Reading goes
// through `get()`; `to_mut()` copies a borrowed value into an owned one first.
template <class B>
class Cow {
public:
    using OwnedType = typename ToOwned<B>::Owned;

    static Cow borrowed(B b) { return Cow(b); }
    static Cow owned(OwnedType o) { return Cow(::std::move(o)); }

    Cow(Cow&&) = default;
    Cow& operator=(Cow&&) = default;
    Cow(const Cow&) = delete;
    Cow& operator=(const Cow&) = delete;
    // A borrowed copy stays borrowed; an owned one is copied.
    Cow clone() const {
        if (owned_.is_some()) return owned(ToOwned<B>::to_owned(get()));
        return borrowed(borrowed_);
    }

    bool is_borrowed() const { return owned_.is_none(); }
    bool is_owned() const { return owned_.is_some(); }
    // A view of the value, borrowed or owned; valid while this Cow is alive and unchanged.
    B get() const { return owned_.is_some() ? ToOwned<B>::borrow(*owned_) : borrowed_; }
    operator B() const { return get(); }
    // The owned value, made from the borrowed one first if needed.
    OwnedType& to_mut() {
        if (owned_.is_none()) owned_.emplace(ToOwned<B>::to_owned(borrowed_));
        return *owned_;
    }
    // The owned value, copying a borrowed one.
    OwnedType into_owned() && {
        if (owned_.is_some()) return ::std::move(*owned_);
        return ToOwned<B>::to_owned(borrowed_);
    }

    friend bool operator==(const Cow& a, const Cow& b)
        requires ::std::equality_comparable<B>
    {
        return a.get() == b.get();
    }
    friend bool operator==(const Cow& a, const B& b)
        requires ::std::equality_comparable<B>
    {
        return a.get() == b;
    }

private:
    explicit Cow(B b) : borrowed_(b) {}
    explicit Cow(OwnedType o) : owned_(::std::move(o)) {}

    B borrowed_{};
    Option<OwnedType> owned_;
};

}  // namespace kelp::alloc::borrow

namespace kelp::core::fmt {
// A `Cow` formats as the value it holds.
template <class B>
    requires Implements<Display, B>
struct Display<::kelp::alloc::borrow::Cow<B>> {
    static Result fmt(const ::kelp::alloc::borrow::Cow<B>& c, Formatter& f) { return Display<B>::fmt(c.get(), f); }
};
template <class B>
    requires Implements<Debug, B>
struct Debug<::kelp::alloc::borrow::Cow<B>> {
    static Result fmt(const ::kelp::alloc::borrow::Cow<B>& c, Formatter& f) { return Debug<B>::fmt(c.get(), f); }
};
}  // namespace kelp::core::fmt

namespace kelp {
using ::kelp::alloc::borrow::Cow;
}
