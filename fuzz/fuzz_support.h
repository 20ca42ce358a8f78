// What the harnesses share: a failed check that stops the run with a message (libFuzzer then saves
// the input), a reader of typed values from the fuzz input, and small independent references
// (UTF-8 encoding, parsing escapes back) written for the oracles, not taken from the library.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "kelp.h"

#define FUZZ_CHECK(cond, ...)                                                   \
    do {                                                                        \
        if (!(cond)) {                                                          \
            ::std::fprintf(stderr, "check failed at %s:%d: %s\n  ", __FILE__, __LINE__, #cond); \
            ::std::fprintf(stderr, __VA_ARGS__);                                \
            ::std::fprintf(stderr, "\n");                                       \
            ::std::abort();                                                     \
        }                                                                       \
    } while (0)

namespace fuzz {

// Typed values taken from the front of the input; zeros once it is used up.
class Input {
public:
    Input(const uint8_t* data, size_t size) : p_(data), n_(size) {}
    template <class T>
    T take() {
        T v{};
        size_t k = sizeof v < n_ ? sizeof v : n_;
        if (k) ::std::memcpy(&v, p_, k);
        p_ += k;
        n_ -= k;
        return v;
    }
    // Up to `max` bytes.
    std::string_view bytes(size_t max) {
        size_t k = max < n_ ? max : n_;
        std::string_view s(reinterpret_cast<const char*>(p_), k);
        p_ += k;
        n_ -= k;
        return s;
    }
    std::string_view rest() { return bytes(n_); }
    size_t left() const { return n_; }

private:
    const uint8_t* p_;
    size_t n_;
};

inline void append_utf8(std::string& out, char32_t c) {
    uint32_t v = c;
    if (v < 0x80) {
        out += static_cast<char>(v);
    } else if (v < 0x800) {
        out += static_cast<char>(0xC0 | (v >> 6));
        out += static_cast<char>(0x80 | (v & 0x3F));
    } else if (v < 0x10000) {
        out += static_cast<char>(0xE0 | (v >> 12));
        out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (v & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (v >> 18));
        out += static_cast<char>(0x80 | ((v >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (v & 0x3F));
    }
}

// Reference UTF-8 check, one byte at a time, straight from the table of well-formed sequences.
// Returns true when valid; otherwise `valid_up_to` and `error_len` (0 when the input ends inside a
// sequence that could still be completed).
inline bool ref_utf8(std::string_view s, size_t& valid_up_to, int& error_len) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size(), i = 0;
    while (i < n) {
        unsigned b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int width;
        unsigned lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) width = 2;
        else if (b == 0xE0) width = 3, lo = 0xA0;
        else if (b >= 0xE1 && b <= 0xEC) width = 3;
        else if (b == 0xED) width = 3, hi = 0x9F;
        else if (b == 0xEE || b == 0xEF) width = 3;
        else if (b == 0xF0) width = 4, lo = 0x90;
        else if (b >= 0xF1 && b <= 0xF3) width = 4;
        else if (b == 0xF4) width = 4, hi = 0x8F;
        else {
            valid_up_to = i;
            error_len = 1;
            return false;
        }
        for (int k = 1; k < width; ++k) {
            if (i + k >= n) {
                valid_up_to = i;
                error_len = 0;
                return false;
            }
            unsigned c = p[i + k];
            unsigned l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
            if (c < l || c > h) {
                valid_up_to = i;
                error_len = k;
                return false;
            }
        }
        i += width;
    }
    return true;
}

inline bool is_utf8(std::string_view s) {
    size_t v;
    int e;
    return ref_utf8(s, v, e);
}

// Decodes valid UTF-8 (checked by the caller) into code points.
inline std::u32string ref_decode(std::string_view s) {
    std::u32string out;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    for (size_t i = 0; i < s.size();) {
        unsigned b = p[i];
        int w = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        uint32_t c = w == 1 ? b : w == 2 ? (b & 0x1F) : w == 3 ? (b & 0x0F) : (b & 0x07);
        for (int k = 1; k < w; ++k) c = (c << 6) | (p[i + k] & 0x3F);
        out += static_cast<char32_t>(c);
        i += w;
    }
    return out;
}

// Reads a debug form back: `quote`, then characters and the escapes \t \r \n \\ \' \" \u{hex}
// and, when `hex_case` is 'a' or 'A', \xNN with lower- or upper-case digits; then `quote` and
// nothing after it. The result is the bytes they stand for; false when the text is not such a form.
inline bool unescape(std::string_view s, char quote, char hex_case, std::string& out) {
    out.clear();
    if (s.size() < 2 || s.front() != quote || s.back() != quote) return false;
    s = s.substr(1, s.size() - 2);
    for (size_t i = 0; i < s.size();) {
        char c = s[i];
        if (c == quote) return false;  // an unescaped quote inside
        if (c != '\\') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 >= s.size()) return false;
        char e = s[i + 1];
        i += 2;
        switch (e) {
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'n': out += '\n'; break;
            case '\\': case '\'': case '"': out += e; break;
            case 'x': {
                if (hex_case == 0 || i + 2 > s.size()) return false;
                unsigned v = 0;
                for (int k = 0; k < 2; ++k) {
                    char h = s[i + k];
                    if (h >= '0' && h <= '9') v = v * 16 + (h - '0');
                    else if (h >= hex_case && h <= hex_case + 5) v = v * 16 + (h - hex_case + 10);
                    else return false;
                }
                out += static_cast<char>(v);
                i += 2;
                break;
            }
            case 'u': {
                if (i >= s.size() || s[i] != '{') return false;
                size_t close = s.find('}', i);
                if (close == std::string_view::npos || close == i + 1 || close - i - 1 > 6) return false;
                uint32_t v = 0;
                for (size_t k = i + 1; k < close; ++k) {
                    char h = s[k];
                    if (h >= '0' && h <= '9') v = v * 16 + (h - '0');
                    else if (h >= 'a' && h <= 'f') v = v * 16 + (h - 'a' + 10);
                    else return false;
                }
                if (close - i - 1 > 1 && s[i + 1] == '0') return false;  // no leading zeros
                if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
                append_utf8(out, static_cast<char32_t>(v));
                i = close + 1;
                break;
            }
            default: return false;
        }
    }
    return true;
}

// Runs f inside a catch boundary with the panic report silenced: the panic's message, or nothing
// when f returned.
template <class F>
std::optional<std::string> panic_message(F&& f) {
    static const bool silenced = [] {
        kelp::std::panicking::set_hook([](const kelp::PanicInfo&) {});
        return true;
    }();
    (void)silenced;
    auto r = kelp::std::panic::catch_unwind([&] { f(); });
    if (r.is_ok()) return std::nullopt;
    const kelp::Box<kelp::Any>& payload = r.error();
    if (auto s = payload.downcast_ref<kelp::str>()) return std::string(s->view());
    if (auto owned = payload.downcast_ref<kelp::String>()) return std::string(owned->as_str().view());
    return std::string("<payload that is not text>");
}

}  // namespace fuzz
