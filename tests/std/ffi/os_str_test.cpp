/*
 * Checks an owned platform string and its borrowed view, which hold arbitrary bytes that need not
 * be valid UTF-8. The tests build values from text or raw bytes, then convert, format, grow or
 * copy them and compare the resulting bytes. In several places they also compare data pointers, to
 * show that the block was reused rather than copied. Conversions that consume their source take it
 * by move, so a pointer needed for comparison is read beforehand.
 */
#include <string>

#include "alloc/src/fmt/fmt.h"
#include "std/src/ffi/ffi.h"
#include "support/support.h"

using namespace kelp::prelude;
using kelp::std::ffi::OsStr;
using kelp::std::ffi::OsString;

namespace {

::std::string text(::std::span<const u8> b) { return ::std::string(reinterpret_cast<const char*>(b.data()), b.size()); }

TEST(OsString, BytesGoInAndOutUnchanged) {
    Vec<u8> v{0xFF, 'a', 0x00, 0x80};
    const u8* block = v.as_ptr();
    OsString s = OsString::from_vec(::std::move(v));
    // The count is 4 because the zero byte is content, not a terminator.
    EXPECT_EQ(s.len(), 4u);
    EXPECT_EQ(s.as_bytes()[0], 0xFF);
    Vec<u8> back = ::std::move(s).into_vec();
    EXPECT_EQ(back.as_ptr(), block);
    EXPECT_EQ(back, (Vec<u8>{0xFF, 'a', 0x00, 0x80}));

    String owned = String::from("no copy");
    const u8* text_block = owned.as_ptr();
    OsString from_string = OsString::from(::std::move(owned));
    EXPECT_EQ(from_string.as_bytes().data(), text_block);
    EXPECT_EQ(from_string, str("no copy"));
}

TEST(OsString, TextConversions) {
    OsString good = OsString::from(str("\u00e9t\u00e9"));
    EXPECT_EQ(good.as_os_str().to_str(), Some(str("\u00e9t\u00e9")));
    EXPECT_TRUE(good.as_os_str().to_string_lossy().is_borrowed());
    const u8* block = good.as_bytes().data();
    String s = ::std::move(good).into_string().unwrap();
    EXPECT_EQ(s.as_ptr(), block);

    OsString bad = OsString::from_vec(Vec<u8>{'x', 0xFF, 0xC3});
    EXPECT_EQ(bad.as_os_str().to_str(), None);
    // 0xFF cannot occur in UTF-8 and 0xC3 opens a two-byte sequence that never gets its second
    // byte, so each gives a replacement character of its own.
    EXPECT_EQ(bad.as_os_str().to_string_lossy().get(), str("x\uFFFD\uFFFD"));
    block = bad.as_bytes().data();
    // A failed conversion returns the original string as its error, in the same block, so the
    // caller loses nothing.
    OsString back = ::std::move(bad).into_string().unwrap_err();
    EXPECT_EQ(back.as_bytes().data(), block);
    EXPECT_EQ(::std::move(back).into_vec(), (Vec<u8>{'x', 0xFF, 0xC3}));
}

TEST(OsStr, DisplayIsLossyAndDebugShowsBrokenBytesInUpperHex) {
    struct Case {
        Vec<u8> bytes;
        const char* display;
        const char* debug;
    } const cases[] = {
        {Vec<u8>{0xFF}, "\uFFFD", "\"\\xFF\""},
        {Vec<u8>{'a', 0xE2, 0x82, 'b'}, "a\uFFFDb", "\"a\\xE2\\x82b\""},  // one broken sequence, two bytes
        {Vec<u8>{'"', '\'', '\t', 0x0B, 0xC3, 0xA9}, "\"'\t\x0b\u00e9", "\"\\\"\\'\\t\\u{b}\u00e9\""},
        {Vec<u8>{'x', 0xCC, 0x81}, "x\u0301", "\"x\\u{301}\""},  // a combining mark is escaped
        {Vec<u8>{0x0A, 0x80, 0x0F}, "\n\uFFFD\x0f", "\"\\n\\x80\\u{f}\""},
        {Vec<u8>{}, "", "\"\""},
    };
    for (const Case& c : cases) {
        // The table is const and from_vec takes its vector by move, so a clone is handed over.
        OsString s = OsString::from_vec(c.bytes.clone());
        EXPECT_EQ(KELP_FORMAT("{}", s), str::from_c_str(c.display)) << c.debug;
        EXPECT_EQ(KELP_FORMAT("{:?}", s.as_os_str()), str::from_c_str(c.debug));
    }
    // Width counts characters after replacement: 'a' and one U+FFFD make two, leaving two spaces
    // to reach 4.
    EXPECT_EQ(KELP_FORMAT("[{:>4}]", OsString::from_vec(Vec<u8>{'a', 0xFF})), str("[  a\uFFFD]"));
    EXPECT_EQ(KELP_FORMAT("[{:.2}]", OsStr::new_("abc")), str("[ab]"));
}

TEST(OsString, PushAndAsciiCaseCopies) {
    OsString s = OsString::from(str("Hello"));
    s.push(OsStr::new_(", "));
    const u8 tail[] = {'W', 0xC3, 0x89, 0xFF};  // "WÉ" and a stray byte: only ASCII changes
    s.push(OsStr::from_bytes(tail));
    EXPECT_EQ(text(s.as_bytes()), "Hello, W\xC3\x89\xFF");
    EXPECT_EQ(text(s.as_os_str().to_ascii_lowercase().as_bytes()), "hello, w\xC3\x89\xFF");
    EXPECT_EQ(text(s.as_os_str().to_ascii_uppercase().as_bytes()), "HELLO, W\xC3\x89\xFF");
    EXPECT_TRUE(OsStr::new_("MiXeD").eq_ignore_ascii_case(OsStr::new_("mixed")));
    EXPECT_FALSE(OsStr::new_("a").eq_ignore_ascii_case(OsStr::new_("ab")));
    EXPECT_FALSE(s.as_os_str().is_ascii());
    s.make_ascii_uppercase();
    EXPECT_EQ(text(s.as_bytes()), "HELLO, W\xC3\x89\xFF");
}

TEST(OsString, BoxedFormsAndCloneInto) {
    // Far more room than the five bytes need, so the capacity of 5 after the round trip shows that
    // boxing drops the spare space.
    OsString s = OsString::with_capacity(100);
    s.push(OsStr::new_("boxed"));
    Box<OsStr> b = ::std::move(s).into_boxed_os_str();
    EXPECT_EQ(*b, OsStr::new_("boxed"));
    OsString again = ::std::move(b).into_os_string();
    EXPECT_EQ(again.capacity(), 5u);
    EXPECT_EQ(again, str("boxed"));

    Box<OsStr> empty;
    EXPECT_TRUE((*empty).is_empty());
    EXPECT_TRUE(::std::move(empty).into_os_string().is_empty());
    EXPECT_EQ(*Box<OsStr>::from(OsStr::new_("copy")).clone(), OsStr::new_("copy"));

    OsString target = OsString::with_capacity(64);
    const u8* block = target.as_bytes().data();
    OsStr::new_("reused").clone_into(target);
    EXPECT_EQ(target, str("reused"));
    EXPECT_EQ(target.as_bytes().data(), block);
    EXPECT_EQ(target.capacity(), 64u);
    // Views of the target itself.
    OsString self = OsString::from(str("abcdef"));
    OsStr tail = OsStr::from_bytes(self.as_bytes().subspan(2));
    // Source and destination overlap: bytes 2 to 5 of self become its whole content, so the copy
    // has to cope with reading from the block it writes to.
    tail.clone_into(self);
    EXPECT_EQ(self, str("cdef"));
    OsString grow = OsString::from(str("xyz"));
    grow.push(grow.as_os_str());  // the push reallocates the block it reads from
    grow.push(grow.as_os_str());
    EXPECT_EQ(grow, str("xyzxyzxyzxyz"));
    EXPECT_LT(OsStr::new_("a"), OsStr::new_("ab"));
    // Order goes by unsigned bytes: 0xFF ranks above 'z' (0x7A), while as a signed char it would
    // rank below.
    EXPECT_LT(OsStr::new_("z"), OsStr::from_bytes(::std::span<const u8>(reinterpret_cast<const u8*>("\xff"), 1)));
}

}  // namespace
