// Integer text: formatting random u64, i32 and u128 values to a buffer and parsing them back.
// Formatting: Display through a Formatter (and KELP_WRITE) against std::to_chars, fmt::format_int
// ({fmt}) and snprintf; parsing: from_str_radix against std::from_chars and strtoull.
// Each case runs on values spread over the whole range (argument 0) and on values below 1000
// (argument 1): random full-range values are mostly long, which hides the fixed cost per call that
// dominates the small numbers real programs print. Argument 2 takes the small values again, in 64
// shuffled batches used in turn: a branch predictor learns the order of one fixed batch of 1024
// values, which hides the cost of length branches that real input pays. This file is compiled with
// the library's own flags, so inline code on our side and header code on the peers' side get the
// same optimiser.
// Like with like: both formatting sides end in the same buffer through one variable-length memcpy
// per value (ours in the sink's write_str, the peer's in the loop, as a user copies format_int's
// text out), and via_sink hands the peer's text to our sink to separate the sink from the digits.
// Both parsing sides check every byte and the range and yield the value or nothing; from_chars is
// called on the same views as ours, and ours also accepts a '+', which costs us a test.
// Where code lands matters for the peers: from_chars runs its byte loop, which a predictor learns,
// at 3.7 to 6.2 ns per three-digit text depending on whether the loop crosses a 64-byte line,
// which moves with any code placed before it. Compare several builds before quoting a ratio.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelp.h"

using namespace kelp::prelude;
namespace kfmt = kelp::core::fmt;
namespace knum = kelp::core::num;

namespace {

constexpr usize N = 1024;

// Appends to a caller's buffer; the batch's texts go one after another.
class BufferSink final : public kfmt::Write {
public:
    explicit BufferSink(char* p) : p_(p) {}
    kfmt::Result write_str(str s) override {
        ::std::memcpy(p_, s.data(), s.len());
        p_ += s.len();
        return kelp::Ok();
    }
    char* pos() const { return p_; }

private:
    char* p_;
};

// Full-range values, or values below 1000 (negative ones too for signed types).
template <class T>
::std::vector<T> random_values(bool small) {
    ::std::mt19937_64 rng(12345);
    ::std::vector<T> v(N);
    for (auto& x : v) {
        if (small) {
            i64 m = static_cast<i64>(rng() % 1000);
            if constexpr (::std::is_signed_v<T>) m = (rng() & 1) ? -m : m;
            x = static_cast<T>(m);
        } else if constexpr (sizeof(T) > 8) {
            x = (static_cast<T>(rng()) << 64) | rng();
        } else {
            x = static_cast<T>(rng());
        }
    }
    return v;
}

// Batches that no predictor can learn: the same values, shuffled anew for each of SHUFFLES batches.
constexpr usize SHUFFLES = 64;

template <class T>
::std::vector<T> shuffled_batches(const ::std::vector<T>& v) {
    ::std::mt19937_64 rng(6789);
    ::std::vector<T> out;
    ::std::vector<T> batch = v;
    for (usize k = 0; k < SHUFFLES; ++k) {
        ::std::shuffle(batch.begin(), batch.end(), rng);
        out.insert(out.end(), batch.begin(), batch.end());
    }
    return out;
}

// The batches of a case, one after another (one batch for arguments 0 and 1); the run walks them in
// turn, N values per iteration.
template <class T>
const ::std::vector<T>& values(const benchmark::State& state) {
    static const ::std::vector<T> full = random_values<T>(false);
    static const ::std::vector<T> small = random_values<T>(true);
    static const ::std::vector<T> small_shuffled = shuffled_batches(small);
    return state.range(0) == 0 ? full : state.range(0) == 1 ? small : small_shuffled;
}

// The next batch of N values of `all`.
template <class T>
::std::span<const T> next_batch(const ::std::vector<T>& all, usize& offset) {
    ::std::span<const T> b(all.data() + offset, N);
    offset = offset + N == all.size() ? 0 : offset + N;
    return b;
}

template <class T>
::std::vector<::std::string> decimal_texts(const ::std::vector<T>& v) {
    ::std::vector<::std::string> out;
    for (T x : v) out.emplace_back(KELP_FORMAT("{}", x).as_str().view());
    return out;
}

// Views of the texts in the order of values<T>(state) (the shuffled batches view the same 1024
// texts), for the parsing cases.
template <class T>
::std::vector<::std::string_view> views(const ::std::vector<::std::string>& texts, const ::std::vector<T>& order) {
    ::std::vector<::std::string_view> out;
    if (order.size() == texts.size()) {
        for (const auto& t : texts) out.emplace_back(t);
        return out;
    }
    ::std::vector<T> base = random_values<T>(true);
    for (T x : order) out.emplace_back(texts[static_cast<usize>(::std::find(base.begin(), base.end(), x) - base.begin())]);
    return out;
}

template <class T>
const ::std::vector<::std::string_view>& texts(const benchmark::State& state) {
    static const ::std::vector<::std::string> full_text = decimal_texts(random_values<T>(false));
    static const ::std::vector<::std::string> small_text = decimal_texts(random_values<T>(true));
    static const ::std::vector<::std::string_view> full = views(full_text, random_values<T>(false));
    static const ::std::vector<::std::string_view> small = views(small_text, random_values<T>(true));
    static const ::std::vector<::std::string_view> small_shuffled =
        views(small_text, shuffled_batches(random_values<T>(true)));
    return state.range(0) == 0 ? full : state.range(0) == 1 ? small : small_shuffled;
}

char OUT[N * 48];

void finish(const char* end) {
    benchmark::DoNotOptimize(end);
    benchmark::ClobberMemory();
}

template <class T>
void BM_kelp_display(benchmark::State& state) {
    const auto& all = values<T>(state);
    usize offset = 0;
    for (auto _ : state) {
        auto v = next_batch(all, offset);
        BufferSink sink(OUT);
        for (T x : v) {
            kfmt::Formatter f(sink);
            (void)kfmt::Display<T>::fmt(x, f);
        }
        finish(sink.pos());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * N));
}

template <class T>
void BM_kelp_write_macro(benchmark::State& state) {
    const auto& all = values<T>(state);
    usize offset = 0;
    for (auto _ : state) {
        auto v = next_batch(all, offset);
        BufferSink sink(OUT);
        for (T x : v) (void)kfmt::write(sink, KELP_FORMAT_ARGS("{}", x));
        finish(sink.pos());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * N));
}

template <class T>
void BM_std_to_chars(benchmark::State& state) {
    const auto& all = values<T>(state);
    usize offset = 0;
    for (auto _ : state) {
        auto v = next_batch(all, offset);
        char* p = OUT;
        for (T x : v) p = ::std::to_chars(p, OUT + sizeof OUT, x).ptr;
        finish(p);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * N));
}

template <class T>
void BM_fmt_format_int(benchmark::State& state) {
    const auto& all = values<T>(state);
    usize offset = 0;
    for (auto _ : state) {
        auto v = next_batch(all, offset);
        char* p = OUT;
        for (T x : v) {
            ::fmt::format_int f(x);
            ::std::memcpy(p, f.data(), f.size());
            p += f.size();
        }
        finish(p);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * N));
}

// The same text handed to the same sink as the library's cases, to separate digit generation from
// the cost of the sink.
template <class T>
void BM_fmt_format_int_via_sink(benchmark::State& state) {
    const auto& all = values<T>(state);
    usize offset = 0;
    for (auto _ : state) {
        auto v = next_batch(all, offset);
        BufferSink sink(OUT);
        kfmt::Write& w = sink;
        benchmark::DoNotOptimize(&w);
        for (T x : v) {
            ::fmt::format_int f(x);
            (void)w.write_str(str::from_utf8_unchecked(f.data(), f.size()));
        }
        finish(sink.pos());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * N));
}
// {fmt}'s own entry point for formatting into a buffer, for the 128-bit values.
template <class T>
void BM_fmt_format_to(benchmark::State& state) {
    const auto& all = values<T>(state);
    usize offset = 0;
    for (auto _ : state) {
        auto v = next_batch(all, offset);
        char* p = OUT;
        for (T x : v) p = ::fmt::format_to(p, "{}", x);
        finish(p);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * N));
}

template <class T>
void BM_snprintf(benchmark::State& state) {
    const auto& all = values<T>(state);
    usize offset = 0;
    for (auto _ : state) {
        auto v = next_batch(all, offset);
        char* p = OUT;
        for (T x : v) {
            if constexpr (::std::is_signed_v<T>) p += ::snprintf(p, 32, "%lld", static_cast<long long>(x));
            else p += ::snprintf(p, 32, "%llu", static_cast<unsigned long long>(x));
        }
        finish(p);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * N));
}

template <class T>
void BM_kelp_from_str_radix(benchmark::State& state) {
    const auto& all = texts<T>(state);
    usize offset = 0;
    for (auto _ : state) {
        auto t = next_batch(all, offset);
        T sum = 0;
        for (const auto& s : t) sum += knum::from_str_radix<T>(str::from_utf8_unchecked(s.data(), s.size()), 10).unwrap_or(0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * N));
}

template <class T>
void BM_std_from_chars(benchmark::State& state) {
    const auto& all = texts<T>(state);
    usize offset = 0;
    for (auto _ : state) {
        auto t = next_batch(all, offset);
        T sum = 0;
        for (const auto& s : t) {
            T x = 0;
            ::std::from_chars(s.data(), s.data() + s.size(), x);
            sum += x;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * N));
}

template <class T>
void BM_strtoull(benchmark::State& state) {
    const auto& all = texts<T>(state);
    usize offset = 0;
    for (auto _ : state) {
        auto t = next_batch(all, offset);
        T sum = 0;
        for (const auto& s : t) {
            // Each view ends a std::string, so its bytes are NUL-terminated.
            if constexpr (::std::is_signed_v<T>) sum += static_cast<T>(::strtoll(s.data(), nullptr, 10));
            else sum += static_cast<T>(::strtoull(s.data(), nullptr, 10));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * N));
}

}  // namespace

BENCHMARK(BM_kelp_display<u64>)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_kelp_write_macro<u64>)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_std_to_chars<u64>)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_fmt_format_int<u64>)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_fmt_format_int_via_sink<u64>)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_snprintf<u64>)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_kelp_display<i32>)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_std_to_chars<i32>)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_fmt_format_int<i32>)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_fmt_format_int_via_sink<i32>)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_snprintf<i32>)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_kelp_display<u128>)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_fmt_format_to<u128>)->Arg(0)->Arg(1)->Arg(2);

BENCHMARK(BM_kelp_from_str_radix<u64>)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_std_from_chars<u64>)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_strtoull<u64>)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_kelp_from_str_radix<i32>)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_std_from_chars<i32>)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_strtoull<i32>)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_kelp_from_str_radix<u128>)->Arg(0)->Arg(1)->Arg(2);

BENCHMARK_MAIN();
