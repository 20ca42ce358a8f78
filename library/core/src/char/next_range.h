// Range-for over the library's character iterators, which yield through `Option<char_t> next()`.
#pragma once

#include "core/src/option/option.h"
#include "core/src/primitive.h"

namespace kelp::core::char_::detail {

// Base of an iterator `Self` with `Option<char_t> next()`; gives it `begin()`/`end()`.
template <class Self>
struct NextRange {
    struct End {};
    class Cursor {
    public:
        explicit Cursor(Self* it) : it_(it), cur_(it->next()) {}
        char_t operator*() const { return *cur_; }
        Cursor& operator++() {
            cur_ = it_->next();
            return *this;
        }
        bool operator==(End) const { return cur_.is_none(); }

    private:
        Self* it_;
        Option<char_t> cur_;
    };
    Cursor begin() { return Cursor(static_cast<Self*>(this)); }
    constexpr End end() { return {}; }
};

}  // namespace kelp::core::char_::detail
