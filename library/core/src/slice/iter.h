// Iterators over slices: `Split`, the pieces of a slice between elements that match a predicate.
#pragma once

#include <span>
#include <utility>

#include "core/src/fmt/builders.h"
#include "core/src/fmt/debug.h"
#include "core/src/fmt/num.h"
#include "core/src/slice/contiguous.h"
#include "core/src/str/iter.h"

namespace kelp::core::slice::iter {

// The pieces of a slice between the elements for which `pred` is true (which belong to no
// piece), from the front or the back; a match at either end gives an empty piece there.
template <class T, class P>
class Split : public core::iter::RangeFor<Split<T, P>> {
public:
    Split(::std::span<T> v, P pred) : v_(v), pred_(static_cast<P&&>(pred)) {}
    Option<::std::span<T>> next() {
        if (finished_) return None;
        for (usize i = 0; i < v_.size(); ++i)
            if (pred_(static_cast<const T&>(v_[i]))) {
                ::std::span<T> head = v_.first(i);
                v_ = v_.subspan(i + 1);
                return head;
            }
        finished_ = true;
        return v_;
    }
    Option<::std::span<T>> next_back() {
        if (finished_) return None;
        for (usize i = v_.size(); i-- > 0;)
            if (pred_(static_cast<const T&>(v_[i]))) {
                ::std::span<T> tail = v_.subspan(i + 1);
                v_ = v_.first(i);
                return tail;
            }
        finished_ = true;
        return v_;
    }
    // The part not yet split, and whether the last piece was taken.
    ::std::span<T> remaining() const { return v_; }
    bool finished() const { return finished_; }

private:
    ::std::span<T> v_;
    P pred_;
    bool finished_ = false;
};

}  // namespace kelp::core::slice::iter

namespace kelp::core::slice {
// The pieces of any contiguous range between the elements for which `pred(element)` is true.
template <class R, class P>
auto split(R&& r, P pred) {
    auto s = slice::detail::span_of(r);
    return iter::Split<typename decltype(s)::element_type, P>(s, static_cast<P&&>(pred));
}
}  // namespace kelp::core::slice

namespace kelp::core::fmt {
// Split { v: [..], finished: false }; the predicate is not shown.
template <class T, class P>
struct Debug<slice::iter::Split<T, P>> {
    static Result fmt(const slice::iter::Split<T, P>& s, Formatter& f) {
        ::std::span<const T> rest = s.remaining();
        return DebugStruct(f, "Split").field("v", rest).field("finished", s.finished()).finish();
    }
};
}  // namespace kelp::core::fmt
