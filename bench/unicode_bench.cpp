// Unicode classification and case mapping against the C library's wide-character functions in a
// UTF-8 locale, over mixed text (Latin, Greek, Cyrillic, CJK, spaces); the debug form of a 1 KiB
// text with a few escapes against {fmt}'s "{:?}".
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <clocale>
#include <cwchar>
#include <cwctype>
#include <string>

#include "kelp.h"

using namespace kelp::prelude;
namespace ch = kelp::core::char_;

namespace {

const char* const SAMPLE =
    "The quick brown fox jumps over the lazy dog. Ξεσκεπάζω την ψυχοφθόρα βδελυγμία. "
    "Съешь же ещё этих мягких французских булок, да выпей чаю. 敏捷的棕色狐狸跳过了懒狗。 "
    "Straße ÉCOLE naïve café 12345\t\n";

// About 64 KiB of the sample, as UTF-8 and as code points.
struct Text {
    std::string utf8;
    std::u32string chars;
    Text() {
        while (utf8.size() < 65536) utf8 += SAMPLE;
        std::mbstate_t st{};
        const char* p = utf8.data();
        const char* end = p + utf8.size();
        std::setlocale(LC_ALL, "C.UTF-8");
        while (p < end) {
            wchar_t w;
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

void BM_kelp_is_alphabetic(benchmark::State& state) {
    const auto& s = text().chars;
    for (auto _ : state) {
        usize n = 0;
        for (char32_t c : s) n += ch::is_alphabetic(c);
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_kelp_is_alphabetic);

void BM_libc_iswalpha(benchmark::State& state) {
    const auto& s = text().chars;
    for (auto _ : state) {
        usize n = 0;
        for (char32_t c : s) n += std::iswalpha(static_cast<wint_t>(c)) != 0;
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_libc_iswalpha);

void BM_kelp_is_whitespace(benchmark::State& state) {
    const auto& s = text().chars;
    for (auto _ : state) {
        usize n = 0;
        for (char32_t c : s) n += ch::is_whitespace(c);
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_kelp_is_whitespace);

void BM_libc_iswspace(benchmark::State& state) {
    const auto& s = text().chars;
    for (auto _ : state) {
        usize n = 0;
        for (char32_t c : s) n += std::iswspace(static_cast<wint_t>(c)) != 0;
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_libc_iswspace);

void BM_kelp_char_to_lowercase(benchmark::State& state) {
    const auto& s = text().chars;
    for (auto _ : state) {
        u32 sum = 0;
        for (char32_t c : s) sum += static_cast<u32>(*ch::to_lowercase(c).next());
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_kelp_char_to_lowercase);

void BM_libc_towlower(benchmark::State& state) {
    const auto& s = text().chars;
    for (auto _ : state) {
        u32 sum = 0;
        for (char32_t c : s) sum += static_cast<u32>(std::towlower(static_cast<wint_t>(c)));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_libc_towlower);

// Whole texts: decode, map and encode back to UTF-8.
void BM_kelp_str_to_lowercase(benchmark::State& state) {
    const auto& s = text().utf8;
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

// 1 KiB of mostly plain text (some of it non-ASCII) with a tab, a quote and a line feed.
const std::string& debug_text() {
    static const std::string t = [] {
        std::string s;
        while (s.size() < 1000) s += "plain words and some more café text, ";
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
