// Byte and substring search against the C library and libstdc++: memchr/memrchr over 64 B,
// 4 KiB and 32 MiB with the byte at the far end; substring search over 32 MiB of word text
// and of random letters with a needle of the same text (4 to 64 bytes) that occurs only at
// the end, against memmem, std::string_view::find and std::boyer_moore_horspool_searcher.
#include <benchmark/benchmark.h>

#include <string.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "kelp.h"
#include "std/src/sys/unix/memchr.h"

using namespace kelp::prelude;

namespace {

constexpr usize BIG = usize{32} << 20;

std::string& byte_buffer(usize len, bool at_front) {
    static std::string s;
    s.assign(len, 'a');
    s[at_front ? 0 : len - 1] = 'z';
    return s;
}

// Both sides turn the hit into an index, as a caller would.
constexpr usize NOT_FOUND = ~usize{0};
usize index_of(const void* hit, const u8* base) {
    return hit == nullptr ? NOT_FOUND : static_cast<usize>(static_cast<const u8*>(hit) - base);
}

void set_bytes(benchmark::State& state, usize len) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * len));
}

void BM_kelp_memchr(benchmark::State& state) {
    usize len = static_cast<usize>(state.range(0));
    const std::string& s = byte_buffer(len, false);
    std::span<const u8> b(reinterpret_cast<const u8*>(s.data()), s.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(kelp::std::sys::unix::memchr::memchr('z', b).unwrap_or(NOT_FOUND));
    }
    set_bytes(state, len);
}
void BM_glibc_memchr(benchmark::State& state) {
    usize len = static_cast<usize>(state.range(0));
    const std::string& s = byte_buffer(len, false);
    std::span<const u8> b(reinterpret_cast<const u8*>(s.data()), s.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(index_of(::memchr(b.data(), 'z', b.size()), b.data()));
    }
    set_bytes(state, len);
}
// The portable word scan of the core layer, for reference.
void BM_kelp_core_memchr(benchmark::State& state) {
    usize len = static_cast<usize>(state.range(0));
    const std::string& s = byte_buffer(len, false);
    std::span<const u8> b(reinterpret_cast<const u8*>(s.data()), s.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(kelp::core::slice::memchr::memchr('z', b).unwrap_or(NOT_FOUND));
    }
    set_bytes(state, len);
}
void BM_kelp_memrchr(benchmark::State& state) {
    usize len = static_cast<usize>(state.range(0));
    const std::string& s = byte_buffer(len, true);
    std::span<const u8> b(reinterpret_cast<const u8*>(s.data()), s.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(kelp::std::sys::unix::memchr::memrchr('z', b).unwrap_or(NOT_FOUND));
    }
    set_bytes(state, len);
}
void BM_glibc_memrchr(benchmark::State& state) {
    usize len = static_cast<usize>(state.range(0));
    const std::string& s = byte_buffer(len, true);
    std::span<const u8> b(reinterpret_cast<const u8*>(s.data()), s.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(index_of(::memrchr(b.data(), 'z', b.size()), b.data()));
    }
    set_bytes(state, len);
}
BENCHMARK(BM_kelp_memchr)->Arg(64)->Arg(4096)->Arg(BIG);
BENCHMARK(BM_glibc_memchr)->Arg(64)->Arg(4096)->Arg(BIG);
BENCHMARK(BM_kelp_core_memchr)->Arg(64)->Arg(4096)->Arg(BIG);
BENCHMARK(BM_kelp_memrchr)->Arg(64)->Arg(4096)->Arg(BIG);
BENCHMARK(BM_glibc_memrchr)->Arg(64)->Arg(4096)->Arg(BIG);

// 32 MiB of text and a needle of `len` bytes that occurs once, at the very end. Word text is
// made of a fixed vocabulary (common letters, spaces); the letters text is uniform over a-z.
struct Corpus {
    std::string hay;
    std::string needle;
};

u32 next_random(u32& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

const Corpus& corpus(bool words, usize len) {
    static std::map<std::pair<bool, usize>, Corpus> cache;
    auto [it, fresh] = cache.try_emplace({words, len});
    Corpus& c = it->second;
    if (!fresh) return c;
    static const char* vocab[] = {"the", "of", "and", "to", "in", "is", "that", "for", "it", "as", "was",
                                  "with", "be", "by", "on", "not", "he", "this", "are", "or", "his",
                                  "from", "at", "which", "but", "have", "an", "had", "they", "you",
                                  "were", "their", "one", "all", "we", "can", "her", "has", "there",
                                  "been", "if", "more", "when", "will", "would", "who", "so", "no"};
    u32 seed = 42;
    c.hay.clear();
    c.hay.reserve(BIG);
    while (c.hay.size() < BIG) {
        if (words) {
            c.hay += vocab[next_random(seed) % (sizeof vocab / sizeof *vocab)];
            c.hay += ' ';
        } else {
            c.hay += static_cast<char>('a' + next_random(seed) % 26);
        }
    }
    // A needle of the same kind of text that occurs only at the very end: candidates from the
    // same generator until one is absent from the corpus (random letters for short word needles,
    // which all occur).
    c.hay.resize(BIG - len);
    for (int attempt = 0;; ++attempt) {
        std::string text;
        while (text.size() < len + 8) {
            if (words && len >= 12 && attempt < 100) {
                text += vocab[next_random(seed) % (sizeof vocab / sizeof *vocab)];
                text += ' ';
            } else {
                text += static_cast<char>('a' + next_random(seed) % 26);
            }
        }
        c.needle = text.substr(next_random(seed) % 8, len);
        if (::memmem(c.hay.data(), c.hay.size(), c.needle.data(), c.needle.size()) == nullptr) break;
    }
    c.hay += c.needle;
    return c;
}

template <class F>
void run_search(benchmark::State& state, F&& find) {
    const Corpus& c = corpus(state.range(0) != 0, static_cast<usize>(state.range(1)));
    for (auto _ : state) {
        usize at = find(c.hay, c.needle);
        if (at != c.hay.size() - c.needle.size()) state.SkipWithError("wrong match");
        benchmark::DoNotOptimize(at);
    }
    set_bytes(state, c.hay.size());
}

void BM_kelp_str_find(benchmark::State& state) {
    run_search(state, [](const std::string& h, const std::string& n) {
        str hs = str::from_utf8_unchecked(h.data(), h.size());
        return hs.find(str::from_utf8_unchecked(n.data(), n.size())).unwrap();
    });
}
void BM_glibc_memmem(benchmark::State& state) {
    run_search(state, [](const std::string& h, const std::string& n) {
        const void* p = ::memmem(h.data(), h.size(), n.data(), n.size());
        return static_cast<usize>(static_cast<const char*>(p) - h.data());
    });
}
void BM_std_string_view_find(benchmark::State& state) {
    run_search(state, [](const std::string& h, const std::string& n) { return std::string_view(h).find(n); });
}
void BM_std_boyer_moore_horspool(benchmark::State& state) {
    run_search(state, [](const std::string& h, const std::string& n) {
        std::boyer_moore_horspool_searcher searcher(n.begin(), n.end());
        auto it = std::search(h.begin(), h.end(), searcher);
        return static_cast<usize>(it - h.begin());
    });
}

void search_args(benchmark::internal::Benchmark* b) {
    // Every 4-letter text occurs in 32 MiB of random letters, so that corpus starts at 8.
    for (int len : {4, 16, 32, 64}) b->Args({1, len});
    for (int len : {8, 16, 32, 64}) b->Args({0, len});
    b->ArgNames({"words", "len"})->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_kelp_str_find)->Apply(search_args);
BENCHMARK(BM_glibc_memmem)->Apply(search_args);
BENCHMARK(BM_std_string_view_find)->Apply(search_args);
BENCHMARK(BM_std_boyer_moore_horspool)->Apply(search_args);

}  // namespace
BENCHMARK_MAIN();
