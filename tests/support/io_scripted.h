// Scripted streams for testing the I/O framework: a reader that delivers a fixed sequence of
// chunks and errors, a buffered reader over the same script, and a writer that accepts a limited
// number of bytes per call and fails on chosen calls.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "std/src/io/io.h"

namespace kelp::std::io {
// Readable kinds and errors in test failure messages.
inline void PrintTo(ErrorKind k, ::std::ostream* os) { *os << name(k).view(); }
inline void PrintTo(const Error& e, ::std::ostream* os) { *os << KELP_FORMAT("{:?}", e).view(); }
}  // namespace kelp::std::io

namespace kelp_test {

namespace io = ::kelp::std::io;

// One step of a script: bytes to deliver (possibly over several calls), or an error.
struct Step {
    ::std::string data;
    bool fails = false;
    io::ErrorKind kind = io::ErrorKind::Other;
};
inline Step data(::std::string s) { return Step{::std::move(s)}; }
inline Step fail(io::ErrorKind k) { return Step{"", true, k}; }
inline ::std::string text(::std::span<const kelp::u8> b) { return ::std::string(b.begin(), b.end()); }

// Delivers the script in order; each read returns at most one step's (remaining) bytes. After the
// script, end of stream. Records the buffer size offered to every call.
class ScriptedReader : public io::Read {
public:
    explicit ScriptedReader(::std::vector<Step> script) : steps_(script.begin(), script.end()) {}
    io::Result<kelp::usize> read(::std::span<kelp::u8> buf) override {
        offered.push_back(buf.size());
        if (zero_check)
            for (kelp::u8 b : buf) all_zero = all_zero && b == 0;
        if (steps_.empty()) return kelp::Ok(kelp::usize{0});
        Step& s = steps_.front();
        if (s.fails) {
            io::Error e(s.kind);
            steps_.pop_front();
            return kelp::Err(::std::move(e));
        }
        kelp::usize n = ::std::min(buf.size(), s.data.size());
        ::std::copy_n(s.data.begin(), n, buf.begin());
        s.data.erase(0, n);
        if (s.data.empty()) steps_.pop_front();
        return kelp::Ok(n);
    }
    io::Initializer initializer() const override { return nop ? io::Initializer::nop() : io::Initializer::zeroing(); }

    ::std::vector<kelp::usize> offered;
    bool nop = false;
    bool zero_check = false;
    bool all_zero = true;

private:
    ::std::deque<Step> steps_;
};

// `fill_buf` returns the current step's remaining bytes (or fails with its error).
class ScriptedBufReader : public io::BufRead {
public:
    explicit ScriptedBufReader(::std::vector<Step> script) : steps_(script.begin(), script.end()) {}
    io::Result<kelp::usize> read(::std::span<kelp::u8> buf) override {
        auto avail = KELP_TRY(fill_buf());
        kelp::usize n = ::std::min(buf.size(), avail.size());
        ::std::copy_n(avail.begin(), n, buf.begin());
        consume(n);
        return kelp::Ok(n);
    }
    io::Result<::std::span<const kelp::u8>> fill_buf() override {
        while (!steps_.empty() && !steps_.front().fails && steps_.front().data.empty()) steps_.pop_front();
        if (steps_.empty()) return kelp::Ok(::std::span<const kelp::u8>());
        Step& s = steps_.front();
        if (s.fails) {
            io::Error e(s.kind);
            steps_.pop_front();
            return kelp::Err(::std::move(e));
        }
        return kelp::Ok(::std::span<const kelp::u8>(reinterpret_cast<const kelp::u8*>(s.data.data()), s.data.size()));
    }
    void consume(kelp::usize n) override { steps_.front().data.erase(0, n); }

private:
    ::std::deque<Step> steps_;
};

// Accepts at most `per_call` bytes per write (vectored writes gather across slices). Call i fails
// with failures[i] when that entry is set; a per_call of 0 makes every write return 0.
class ScriptedWriter : public io::Write {
public:
    explicit ScriptedWriter(kelp::usize per_call = SIZE_MAX) : per_call_(per_call) {}
    io::Result<kelp::usize> write(::std::span<const kelp::u8> buf) override {
        io::IoSlice one(buf);
        return gather(::std::span<const io::IoSlice>(&one, 1));
    }
    io::Result<kelp::usize> write_vectored(::std::span<const io::IoSlice> bufs) override { return gather(bufs); }
    bool is_write_vectored() const override { return true; }
    io::Result<kelp::Unit> flush() override {
        ++flushes;
        return kelp::Ok();
    }

    ::std::vector<::std::optional<io::ErrorKind>> failures;
    // The slices each call was given, as text.
    ::std::vector<::std::vector<::std::string>> calls;
    ::std::string out;
    int flushes = 0;

private:
    io::Result<kelp::usize> gather(::std::span<const io::IoSlice> bufs) {
        kelp::usize i = calls.size();
        ::std::vector<::std::string> seen;
        for (const auto& b : bufs) seen.push_back(text(b.as_slice()));
        calls.push_back(seen);
        if (i < failures.size() && failures[i]) return kelp::Err(io::Error(*failures[i]));
        kelp::usize n = 0;
        for (const auto& s : seen) {
            kelp::usize take = ::std::min(s.size(), per_call_ - n);
            out += s.substr(0, take);
            n += take;
            if (n == per_call_) break;
        }
        return kelp::Ok(n);
    }
    kelp::usize per_call_;
};

}  // namespace kelp_test
