// Range-for loops over the library's iterators, which yield through `Option<Item> next()`.
#pragma once

#include <utility>

#include "core/src/option/option.h"

namespace kelp::core::iter {

namespace detail {
struct IterEnd {};
template <class It>
class IterCursor {
    using Item = typename decltype(::std::declval<It&>().next())::value_type;

public:
    explicit IterCursor(It& it) : it_(&it), cur_(it.next()) {}
    Item& operator*() { return *cur_; }
    IterCursor& operator++() {
        cur_ = it_->next();
        return *this;
    }
    bool operator==(IterEnd) const { return cur_.is_none(); }

private:
    It* it_;
    Option<Item> cur_;
};
}  // namespace detail

// Base of an iterator `It` with `next()`: gives it `begin()` and `end()`, so that
// `for (auto& x : it)` takes each item until `next()` gives none.
template <class It>
struct RangeFor {
    detail::IterCursor<It> begin() { return detail::IterCursor<It>(static_cast<It&>(*this)); }
    detail::IterEnd end() { return {}; }
};

}  // namespace kelp::core::iter
