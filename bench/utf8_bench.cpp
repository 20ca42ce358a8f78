// UTF-8 validation throughput on 16 MiB of text (ASCII, mixed Latin/CJK, emoji-heavy):
// core::str::converts::from_utf8 against a plain byte-wise validator, glib's g_utf8_validate and,
// as the SIMD ceiling, simdjson's validate_utf8. Compare the bytes_per_second columns.
// The corpus is larger than the caches and has no short period, so that neither the caches nor
// the branch predictor can learn one buffer re-validated over and over (at 1 MiB both did, which
// flattered the branchy code).
#include <benchmark/benchmark.h>
#include <glib.h>
#include <simdjson.h>

#include <string>
#include <string_view>
#include <vector>

#include "kelp.h"

using namespace kelp::prelude;

namespace {

constexpr usize CORPUS_SIZE = 16 << 20;

// Words drawn in pseudo-random order (fixed seed) up to CORPUS_SIZE bytes, so that the corpus
// has no short period a branch predictor could learn; characters are never cut.
::std::string build(::std::initializer_list<const char*> words) {
    ::std::vector<::std::string_view> pool(words.begin(), words.end());
    ::std::string out;
    out.reserve(CORPUS_SIZE + 256);
    u64 state = 0x9E3779B97F4A7C15ull;
    while (true) {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        ::std::string_view w = pool[((state * 0x2545F4914F6CDD1Dull) >> 33) % pool.size()];
        if (out.size() + w.size() > CORPUS_SIZE) return out;
        out.append(w);
    }
}

const ::std::string& corpus(int which) {
    static const ::std::string ascii = build({
        "The ", "quick ", "brown ", "fox ", "jumps ", "over ", "the ", "lazy ", "dog. ", "Validation ", "is ",
        "a ", "hot ", "path, ", "so ", "it ", "has ", "to ", "be ", "fast.\n", "{\"id\": 12345, ", "\"name\": ",
        "\"example\"}\n", "Lorem ", "ipsum ", "dolor ", "sit ", "amet, ", "consectetur ", "adipiscing ", "elit ",
    });
    // Latin text with accented letters (2 bytes), Greek and Cyrillic words, and CJK runs (3 bytes).
    static const ::std::string mixed = build({
        "Größe ", "café ", "naïve ", "résumé ", "Zürich ", "und ", "Köln ", "liegen ", "an ", "Flüssen. ",
        "the ", "data ", "is ", "ready, ", "Ærøskøbing ", "señor ", "déjà vu ", "Ελληνικά ", "кириллица ",
        "日本語の", "テキストは", "三バイトの", "文字で", "できています。", "中文文本", "与拉丁字母", "混合在一起，",
        "한국어 ", "문장도 ", "있습니다. ", "\n",
    });
    // Chat-like text: short ASCII words between emoji (4 bytes), flags and joined sequences.
    static const ::std::string emoji = build({
        "Great ", "job ", "👍", "🎉 ", "😀", "😃", "😄 ", "see ", "you ", "🌍", "🚀", "✨ ", "soon! ",
        "🇩🇪", "🇫🇷 ", "family ", "👨‍👩‍👧‍👦 ", "❤️ ", "lol ", "😂😂 ", "ok ", "🙏 ", "\n",
    });
    return which == 0 ? ascii : which == 1 ? mixed : emoji;
}

// A plain byte-at-a-time validator, the kind written without a table or word tricks.
bool bytewise_validate(const u8* p, usize n) {
    usize i = 0;
    while (i < n) {
        u8 b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        usize w;
        u8 lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            w = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            w = 3;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            w = 4;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (n - i < w || p[i + 1] < lo || p[i + 1] > hi) return false;
        for (usize k = 2; k < w; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        i += w;
    }
    return true;
}

template <class F>
void run(benchmark::State& state, F validate) {
    const ::std::string& text = corpus(static_cast<int>(state.range(0)));
    const u8* p = reinterpret_cast<const u8*>(text.data());
    if (!validate(p, text.size())) state.SkipWithError("corpus rejected");
    for (auto _ : state) {
        bool ok = validate(p, text.size());
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    static const char* const NAMES[] = {"ascii", "latin_cjk", "emoji"};
    state.SetLabel(NAMES[state.range(0)]);
}

void BM_kelp_from_utf8(benchmark::State& state) {
    run(state, [](const u8* p, usize n) { return kelp::core::str::converts::from_utf8({p, n}).is_ok(); });
}
void BM_bytewise(benchmark::State& state) { run(state, bytewise_validate); }
void BM_g_utf8_validate(benchmark::State& state) {
    run(state, [](const u8* p, usize n) {
        return g_utf8_validate_len(reinterpret_cast<const gchar*>(p), n, nullptr) != 0;
    });
}
void BM_simdjson_validate_utf8(benchmark::State& state) {
    run(state, [](const u8* p, usize n) { return simdjson::validate_utf8(reinterpret_cast<const char*>(p), n); });
}

}  // namespace

BENCHMARK(BM_kelp_from_utf8)->DenseRange(0, 2);
BENCHMARK(BM_bytewise)->DenseRange(0, 2);
BENCHMARK(BM_g_utf8_validate)->DenseRange(0, 2);
BENCHMARK(BM_simdjson_validate_utf8)->DenseRange(0, 2);

BENCHMARK_MAIN();
