// Unicode classification and case mapping against the C library's wide-character functions in a
// UTF-8 locale, over mixed text (Latin, Greek, Cyrillic, CJK, spaces).
#include <benchmark/benchmark.h>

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

}  // namespace

BENCHMARK_MAIN();
