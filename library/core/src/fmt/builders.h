// The debug builders behind structured debug output: `DebugStruct`, `DebugTuple`, `DebugList`,
// `DebugSet`, `DebugMap`, and the indenting sink `PadAdapter` of their multi-line form.
#pragma once

#include <utility>

#include "core/src/fmt/formatter.h"
#include "core/src/fmt/traits.h"

namespace kelp::core::fmt {

// Whether the next byte written through a `PadAdapter` starts a line.
struct PadAdapterState {
    bool at_line_start = true;
};

// A sink that indents every line written through it by four spaces before passing it on.
class KELP_API PadAdapter final : public Write {
public:
    PadAdapter(Write& buf, PadAdapterState& state) : buf_(&buf), state_(&state) {}
    Result write_str(::kelp::str text) override;
    Result write_char(char32_t c) override;

private:
    Write* buf_;
    PadAdapterState* state_;
};

namespace detail {
// A borrowed value with its debug formatting function, so that the builders stay non-template.
struct DebugValue {
    const void* value;
    Result (*fmt)(const void*, Formatter&);
    Result operator()(Formatter& f) const { return fmt(value, f); }
};
template <class T>
Result debug_erased(const void* p, Formatter& f) {
    return Debug<T>::fmt(*static_cast<const T*>(p), f);
}
template <class T>
DebugValue debug_value(const T& v) {
    return DebugValue{static_cast<const void*>(&v), &debug_erased<T>};
}
}  // namespace detail

// `Name { a: 1, b: 2 }`, or one field per line with `{:#?}`. Every builder keeps the first error,
// does nothing after it, and returns it from `finish`.
class KELP_API DebugStruct {
public:
    // Writes the name.
    DebugStruct(Formatter& f, ::kelp::str name);
    template <class T>
    DebugStruct& field(::kelp::str name, const T& value) {
        return field_dyn(name, detail::debug_value(value));
    }
    DebugStruct& field_dyn(::kelp::str name, detail::DebugValue value);
    // " }" after fields; nothing when there were none (the name alone).
    Result finish();
    // Like `finish`, with ".." for the fields not shown.
    Result finish_non_exhaustive();

private:
    Formatter* fmt_;
    Result result_;
    bool any_fields_ = false;
};

// `Name(a, b)`; an unnamed one-element tuple reads `(a,)`.
class KELP_API DebugTuple {
public:
    // Writes the name.
    DebugTuple(Formatter& f, ::kelp::str name);
    template <class T>
    DebugTuple& field(const T& value) {
        return field_dyn(detail::debug_value(value));
    }
    DebugTuple& field_dyn(detail::DebugValue value);
    Result finish();

private:
    Formatter* fmt_;
    Result result_;
    usize field_count_ = 0;
    bool nameless_;
};

namespace detail {
// The entries of lists and sets.
struct KELP_API DebugInner {
    Formatter* fmt;
    Result result;
    bool any_fields = false;
    void entry(DebugValue value);
};
}  // namespace detail

// `[a, b]`.
class KELP_API DebugList {
public:
    // Writes "[".
    explicit DebugList(Formatter& f);
    template <class T>
    DebugList& entry(const T& value) {
        inner_.entry(detail::debug_value(value));
        return *this;
    }
    DebugList& entry_dyn(detail::DebugValue value) {
        inner_.entry(value);
        return *this;
    }
    // `entry` of every element, in order.
    template <class It>
    DebugList& entries(It&& iterable) {
        for (auto&& e : iterable) entry(e);
        return *this;
    }
    Result finish();

private:
    detail::DebugInner inner_;
};

// `{a, b}`.
class KELP_API DebugSet {
public:
    // Writes "{".
    explicit DebugSet(Formatter& f);
    template <class T>
    DebugSet& entry(const T& value) {
        inner_.entry(detail::debug_value(value));
        return *this;
    }
    DebugSet& entry_dyn(detail::DebugValue value) {
        inner_.entry(value);
        return *this;
    }
    template <class It>
    DebugSet& entries(It&& iterable) {
        for (auto&& e : iterable) entry(e);
        return *this;
    }
    Result finish();

private:
    detail::DebugInner inner_;
};

// `{k: v, k: v}`. Keys and values may be given apart (`key` then `value`); giving them out of
// order panics, unless an error has already stopped the builder.
class KELP_API DebugMap {
public:
    // Writes "{".
    explicit DebugMap(Formatter& f);
    // Panics with "attempted to begin a new map entry without completing the previous one" when
    // the previous key has no value yet.
    template <class K>
    DebugMap& key(const K& k) {
        return key_dyn(detail::debug_value(k));
    }
    // Panics with "attempted to format a map value before its key" without a pending key.
    template <class V>
    DebugMap& value(const V& v) {
        return value_dyn(detail::debug_value(v));
    }
    template <class K, class V>
    DebugMap& entry(const K& k, const V& v) {
        return key(k).value(v);
    }
    // `entry` of every (key, value) pair, in order.
    template <class It>
    DebugMap& entries(It&& iterable) {
        for (auto&& e : iterable) entry(e.first, e.second);
        return *this;
    }
    DebugMap& key_dyn(detail::DebugValue k);
    DebugMap& value_dyn(detail::DebugValue v);
    // Panics with "attempted to finish a map with a partial entry" when a key has no value.
    Result finish();

private:
    Formatter* fmt_;
    Result result_;
    bool any_fields_ = false;
    bool key_pending_ = false;
    PadAdapterState state_;
};

}  // namespace kelp::core::fmt
