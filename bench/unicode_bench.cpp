// Unicode classification and case mapping against the C library's wide-character functions in a
// UTF-8 locale and against ICU, over mixed text (Latin, Greek, Cyrillic, CJK, spaces); the debug
// form of a 1 KiB text with a few escapes against {fmt}'s "{:?}".
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <clocale>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <string>

#include "kelp.h"

using namespace kelp::prelude;
namespace ch = kelp::core::char_;

namespace {

// Times character predicates, character mappings, whole-text lowercasing and debug formatting by
// giving the contenders in a group the same text. The inputs come from text() and debug_text(),
// which build once on first use and hand out references, so that work stays outside the timed
// loops. Per-character cases pass a lambda to count_matching or sum_mapped; the string cases have
// loops of their own. The first call of text() also sets the process locale, so the C library
// cases must fetch the text before they loop.
const char* const SAMPLE =
    "The quick brown fox jumps over the lazy dog. Ξεσκεπάζω την ψυχοφθόρα βδελυγμία. "
    "Съешь же ещё этих мягких французских булок, да выпей чаю. 敏捷的棕色狐狸跳过了懒狗。 "
    "Straße ÉCOLE naïve café 12345\t\n";

// About 64 KiB of the sample, as UTF-8 and as code points.
struct Text {
    std::string utf8;
    std::u32string chars;
    // Whole copies of the sample are appended until the size reaches 65536, so the text passes
    // that mark by less than one copy and no character is cut.
    Text() {
        while (utf8.size() < 65536) utf8 += SAMPLE;
        std::mbstate_t st{};
        const char* p = utf8.data();
        const char* end = p + utf8.size();
        // mbrtowc decodes by the current locale, so this has to come before the loop. The setting
        // is process-wide and stays in force for the later iswalpha, towlower and wcrtomb calls.
        std::setlocale(LC_ALL, "C.UTF-8");
        while (p < end) {
            wchar_t w;
            // n is the byte length of the character just read, 1 for a plain Latin letter and 3
            // for 敏, and moves p to the next one. The sample has no NUL, for which mbrtowc would
            // return 0 and leave p where it is.
            usize n = std::mbrtowc(&w, p, static_cast<usize>(end - p), &st);
            chars += static_cast<char32_t>(w);
            p += n;
        }
    }
};

const Text& text() {
    static const Text t;
    return t;
}

template <class P>
void count_matching(benchmark::State& state, P pred) {
    const auto& s = text().chars;
    for (auto _ : state) {
        usize n = 0;
        for (char32_t c : s) n += pred(c) ? 1 : 0;
        // Marks the count as used, so the optimizer can't drop the loop that made it.
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}

template <class F>
void sum_mapped(benchmark::State& state, F map) {
    const auto& s = text().chars;
    for (auto _ : state) {
        // Unsigned, so a sum past 32 bits wraps with defined behaviour; the value serves just to
        // keep the mapped results in use.
        u32 sum = 0;
        for (char32_t c : s) sum += static_cast<u32>(map(c));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}

// ICU's u_isUAlphabetic is the same property as is_alphabetic; u_isalpha (general category L,
// without the alphabetic marks and letter numbers) is the classic C-style spelling.
void BM_kelp_is_alphabetic(benchmark::State& state) { count_matching(state, [](char32_t c) { return ch::is_alphabetic(c); }); }
void BM_libc_iswalpha(benchmark::State& state) {
    count_matching(state, [](char32_t c) { return std::iswalpha(static_cast<wint_t>(c)) != 0; });
}
void BM_icu_u_isUAlphabetic(benchmark::State& state) {
    count_matching(state, [](char32_t c) { return u_isUAlphabetic(static_cast<UChar32>(c)) != 0; });
}
void BM_icu_u_isalpha(benchmark::State& state) {
    count_matching(state, [](char32_t c) { return u_isalpha(static_cast<UChar32>(c)) != 0; });
}
BENCHMARK(BM_kelp_is_alphabetic);
BENCHMARK(BM_libc_iswalpha);
BENCHMARK(BM_icu_u_isUAlphabetic);
BENCHMARK(BM_icu_u_isalpha);

void BM_kelp_is_whitespace(benchmark::State& state) { count_matching(state, [](char32_t c) { return ch::is_whitespace(c); }); }
void BM_libc_iswspace(benchmark::State& state) {
    count_matching(state, [](char32_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; });
}
void BM_icu_u_isUWhiteSpace(benchmark::State& state) {
    count_matching(state, [](char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; });
}
BENCHMARK(BM_kelp_is_whitespace);
BENCHMARK(BM_libc_iswspace);
BENCHMARK(BM_icu_u_isUWhiteSpace);

// Single characters: the first character of the full mapping against the simple mappings of the
// peers (they agree everywhere but U+0130).
void BM_kelp_char_to_lowercase(benchmark::State& state) {
    // next() gives an Option, dereferenced without a test because a mapping holds at least one
    // character.
    sum_mapped(state, [](char32_t c) { return *ch::to_lowercase(c).next(); });
}
void BM_libc_towlower(benchmark::State& state) {
    sum_mapped(state, [](char32_t c) { return std::towlower(static_cast<wint_t>(c)); });
}
void BM_icu_u_tolower(benchmark::State& state) {
    sum_mapped(state, [](char32_t c) { return u_tolower(static_cast<UChar32>(c)); });
}
BENCHMARK(BM_kelp_char_to_lowercase);
BENCHMARK(BM_libc_towlower);
BENCHMARK(BM_icu_u_tolower);

void BM_kelp_char_to_uppercase(benchmark::State& state) {
    sum_mapped(state, [](char32_t c) { return *ch::to_uppercase(c).next(); });
}
void BM_libc_towupper(benchmark::State& state) {
    sum_mapped(state, [](char32_t c) { return std::towupper(static_cast<wint_t>(c)); });
}
void BM_icu_u_toupper(benchmark::State& state) {
    sum_mapped(state, [](char32_t c) { return u_toupper(static_cast<UChar32>(c)); });
}
BENCHMARK(BM_kelp_char_to_uppercase);
BENCHMARK(BM_libc_towupper);
BENCHMARK(BM_icu_u_toupper);

// Whole texts: decode, map and encode back to UTF-8.
void BM_kelp_str_to_lowercase(benchmark::State& state) {
    const auto& s = text().utf8;
    // The unchecked constructor needs valid UTF-8, which holds because the text is whole copies of
    // a UTF-8 literal.
    str view = str::from_utf8_unchecked(s.data(), s.size());
    for (auto _ : state) {
        String out = kelp::alloc::str::to_lowercase(view);
        benchmark::DoNotOptimize(out.as_ptr());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_kelp_str_to_lowercase);

void BM_libc_mbrtowc_towlower_wcrtomb(benchmark::State& state) {
    const auto& s = text().utf8;
    for (auto _ : state) {
        std::string out;
        out.reserve(s.size());
        // Decoding and encoding keep separate conversion states, both back at the initial state
        // for a new pass.
        std::mbstate_t in{}, outst{};
        const char* p = s.data();
        const char* end = p + s.size();
        char buf[MB_LEN_MAX];
        while (p < end) {
            wchar_t w;
            usize n = std::mbrtowc(&w, p, static_cast<usize>(end - p), &in);
            p += n;
            usize m = std::wcrtomb(buf, static_cast<wchar_t>(std::towlower(static_cast<wint_t>(w))), &outst);
            out.append(buf, m);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_libc_mbrtowc_towlower_wcrtomb);

// ICU on the same UTF-8 text, each call into a freshly allocated buffer like the new String on our
// side: the UTF-8 case map, and u_strToLower on UTF-16 converted beforehand (the lowering alone).
void BM_icu_ucasemap_utf8ToLower(benchmark::State& state) {
    const auto& s = text().utf8;
    UErrorCode err = U_ZERO_ERROR;
    UCaseMap* map = ucasemap_open("", 0, &err);
    // Half as much again as the input leaves room for mappings that lengthen the text: 65536 bytes
    // would give 98304.
    const int32_t cap = static_cast<int32_t>(s.size() + s.size() / 2);
    for (auto _ : state) {
        // new char[] leaves the bytes uninitialized, where make_unique would add the cost of
        // zeroing them to the timing.
        std::unique_ptr<char[]> out(new char[static_cast<usize>(cap)]);
        // ICU calls return at once if the code passed in already holds a failure, so it is reset
        // before the call. The check after the loop sees the last pass, which had the same input
        // as the others.
        err = U_ZERO_ERROR;
        int32_t n = ucasemap_utf8ToLower(map, out.get(), cap, s.data(), static_cast<int32_t>(s.size()), &err);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out.get());
    }
    if (U_FAILURE(err)) state.SkipWithError("ucasemap_utf8ToLower failed");
    ucasemap_close(map);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_icu_ucasemap_utf8ToLower);

void BM_icu_u_strToLower_utf16(benchmark::State& state) {
    const auto& s = text().utf8;
    UErrorCode err = U_ZERO_ERROR;
    int32_t units = 0;
    // A null target of capacity 0 asks for the length alone: units receives it and err becomes a
    // buffer overflow, which is why err is reset before the real conversion.
    u_strFromUTF8(nullptr, 0, &units, s.data(), static_cast<int32_t>(s.size()), &err);
    std::u16string in(static_cast<usize>(units), u'\0');
    err = U_ZERO_ERROR;
    u_strFromUTF8(in.data(), units, nullptr, s.data(), static_cast<int32_t>(s.size()), &err);
    const int32_t cap = units + units / 2;
    for (auto _ : state) {
        std::unique_ptr<UChar[]> out(new UChar[static_cast<usize>(cap)]);
        err = U_ZERO_ERROR;
        int32_t n = u_strToLower(out.get(), cap, in.data(), units, "", &err);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out.get());
    }
    if (U_FAILURE(err)) state.SkipWithError("u_strToLower failed");
    // Counts the UTF-8 size, not the UTF-16 size, so the rate can be set beside the other
    // lowercasing cases.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_icu_u_strToLower_utf16);

// 1 KiB of mostly plain text (some of it non-ASCII) with a tab, a quote and a line feed.
const std::string& debug_text() {
    static const std::string t = [] {
        std::string s;
        while (s.size() < 1000) s += "plain words and some more café text, ";
        // One piece is 38 bytes, é taking two, so the loop stops at 27 pieces, 1026 bytes. The cut
        // at 1000 keeps 26 pieces and the 12 bytes of "plain words ", so it falls between
        // characters and the text stays valid UTF-8, as the unchecked view in BM_kelp_debug_str_1k
        // requires. The tail brings it to 1013 bytes.
        s.resize(1000);
        s += "\tquote \" end\n";
        return s;
    }();
    return t;
}

void BM_kelp_debug_str_1k(benchmark::State& state) {
    const std::string& t = debug_text();
    str view = str::from_utf8_unchecked(t.data(), t.size());
    for (auto _ : state) {
        String out = KELP_FORMAT("{:?}", view);
        benchmark::DoNotOptimize(out.as_ptr());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_kelp_debug_str_1k);

void BM_fmtlib_debug_str_1k(benchmark::State& state) {
    std::string_view view = debug_text();
    for (auto _ : state) {
        std::string out = ::fmt::format("{:?}", view);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * view.size()));
}
BENCHMARK(BM_fmtlib_debug_str_1k);

}  // namespace

BENCHMARK_MAIN();
