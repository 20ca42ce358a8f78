/*
 * Writes the debug forms of the text iterators without advancing the iterators themselves.
 * Wrappers hand their inner iterator to a field, so its own `Debug` form nests inside theirs.
 * `EncodeUtf16` prints a fixed text and shows none of its state.
 */
#include "core/src/str/iter.h"
#include "core/src/str/search.h"

#include "core/src/fmt/builders.h"
#include "core/src/fmt/debug.h"
#include "core/src/fmt/num.h"

namespace kelp::core::fmt {

namespace {
// A slice iterator's debug form: Iter([..]).
struct SliceIter {
    ::std::span<const u8> rest;
};
}  // namespace

// Must come before the `Bytes` form below, whose `field` call uses this specialization.
template <>
struct Debug<SliceIter> {
    static Result fmt(const SliceIter& it, Formatter& f) { return DebugTuple(f, "Iter").field(it.rest).finish(); }
};

Result Debug<str::iter::Chars>::fmt(const str::iter::Chars& it, Formatter& f) {
    KELP_TRY(f.write_str("Chars("));
    DebugList list(f);
    // `next()` advances, so the loop consumes a copy.
    str::iter::Chars rest = it;
    while (Option<char32_t> c = rest.next()) list.entry(*c);
    KELP_TRY(list.finish());
    return f.write_str(")");
}

Result Debug<str::iter::CharIndices>::fmt(const str::iter::CharIndices& it, Formatter& f) {
    // Rebuilt from the remaining text: after one `next()` on "éa" it holds only 'a', while
    // front_offset is 2.
    str::iter::Chars chars(it.as_str());
    return DebugStruct(f, "CharIndices").field("front_offset", it.offset()).field("iter", chars).finish();
}

Result Debug<str::iter::Bytes>::fmt(const str::iter::Bytes& it, Formatter& f) {
    return DebugTuple(f, "Bytes").field(SliceIter{it.as_slice()}).finish();
}

Result Debug<str::iter::EncodeUtf16>::fmt(const str::iter::EncodeUtf16&, Formatter& f) { return f.pad("EncodeUtf16 { .. }"); }

}  // namespace kelp::core::fmt

namespace kelp::core::fmt {

// The wrapped iterator becomes the single unnamed field, giving Lines(..) around its debug form.
Result Debug<str::iter::Lines>::fmt(const str::iter::Lines& it, Formatter& f) { return DebugTuple(f, "Lines").field(it.inner()).finish(); }

Result Debug<str::iter::LinesAny>::fmt(const str::iter::LinesAny& it, Formatter& f) {
    return DebugTuple(f, "LinesAny").field(it.inner()).finish();
}

Result Debug<str::iter::SplitWhitespace>::fmt(const str::iter::SplitWhitespace& it, Formatter& f) {
    // Named field, so the output reads SplitWhitespace { inner: .. }.
    return DebugStruct(f, "SplitWhitespace").field("inner", it.inner).finish();
}

Result Debug<str::iter::SplitAsciiWhitespace>::fmt(const str::iter::SplitAsciiWhitespace& it, Formatter& f) {
    return DebugStruct(f, "SplitAsciiWhitespace").field("inner", it.inner).finish();
}

}  // namespace kelp::core::fmt
