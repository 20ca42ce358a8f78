// The iterators over a character's case mapping: `ToLowercase`, `ToUppercase` and the
// `CaseMappingIter` they share.
#pragma once

#include <array>
#include <utility>

#include "core/src/iter/iter.h"
#include "core/src/option/option.h"
#include "core/src/primitive.h"

namespace kelp::core::char_ {

// The one to three characters of a case mapping still to come. The state is the number left:
// Three, Two, One or Zero.
class CaseMappingIter {
public:
    enum class State : u8 { Zero = 0, One = 1, Two = 2, Three = 3 };

    // From a mapping whose unused trailing places hold U+0000.
    constexpr explicit CaseMappingIter(::std::array<char_t, 3> chars)
        : chars_(chars), state_(chars[2] != U'\0' ? State::Three : chars[1] != U'\0' ? State::Two : State::One) {}

    Option<char_t> next() {
        if (state_ == State::Zero) return None;
        char_t c = chars_[pos_++];
        state_ = static_cast<State>(static_cast<u8>(state_) - 1);
        return c;
    }
    // Exact: the number of characters left.
    constexpr usize len() const { return static_cast<usize>(state_); }
    ::std::pair<usize, Option<usize>> size_hint() const { return {len(), Some(len())}; }
    constexpr State state() const { return state_; }
    // The characters still to come, in order (len() of them).
    constexpr const char_t* remaining() const { return chars_.data() + pos_; }

private:
    ::std::array<char_t, 3> chars_;
    State state_;
    u8 pos_ = 0;
};

namespace detail {
template <class Self>
class CaseIterBase : public core::iter::RangeFor<Self> {
public:
    constexpr explicit CaseIterBase(::std::array<char_t, 3> chars) : iter_(chars) {}
    Option<char_t> next() { return iter_.next(); }
    constexpr usize len() const { return iter_.len(); }
    ::std::pair<usize, Option<usize>> size_hint() const { return iter_.size_hint(); }
    constexpr const CaseMappingIter& inner() const { return iter_; }


private:
    CaseMappingIter iter_;
};
}  // namespace detail

// The characters of a character's lower-case mapping.
class ToLowercase : public detail::CaseIterBase<ToLowercase> {
public:
    using CaseIterBase::CaseIterBase;
};

// The characters of a character's upper-case mapping.
class ToUppercase : public detail::CaseIterBase<ToUppercase> {
public:
    using CaseIterBase::CaseIterBase;
};

}  // namespace kelp::core::char_
