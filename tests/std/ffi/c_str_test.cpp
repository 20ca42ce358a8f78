/*
 * Checks the owned and borrowed C string types: which bytes they accept, what their errors report,
 * and who owns the buffer at each step. Owned input is followed by comparing pointers and
 * capacities, which shows that conversions reuse the buffer, hand it back on failure and keep no
 * spare room. Allocation counts come from a separate program whose output is parsed here. The
 * error and debug texts are compared word for word, so changing any message means changing these
 * tests. The last test uses strings after they were moved from, which the type explicitly
 * supports.
 */
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "alloc/src/fmt/fmt.h"
#include "std/src/ffi/ffi.h"
#include "support/support.h"

using namespace kelp::prelude;
using kelp::std::ffi::CStr;
using kelp::std::ffi::CString;
using kelp::std::ffi::FromBytesWithNulErrorKind;
using kelp::std::ffi::NulError;

namespace {

::std::span<const u8> bytes_of(const char* s, usize n) { return {reinterpret_cast<const u8*>(s), n}; }
::std::string text(::std::span<const u8> b) { return ::std::string(reinterpret_cast<const char*>(b.data()), b.size()); }

TEST(CString, NewRejectsAnyInteriorNulAndGivesTheBytesBack) {
    // The length is given apart from the literal because the bytes contain NULs. The position is
    // that of the first NUL, and one at the very end counts too: "abc\0" with length 4 fails at 3,
    // since new_ adds its own terminator.
    struct Case {
        const char* bytes;
        usize len;
        usize pos;
    } const cases[] = {{"a\0b", 3, 1}, {"\0abc", 4, 0}, {"abc\0", 4, 3}, {"\0", 1, 0}};
    for (const Case& c : cases) {
        Result<CString, NulError> r = CString::new_(bytes_of(c.bytes, c.len));
        ASSERT_TRUE(r.is_err()) << c.pos;
        EXPECT_EQ(r.error().nul_position(), c.pos);
        Vec<u8> back = ::std::move(r).unwrap_err().into_vec();
        EXPECT_EQ(text(back.as_slice()), ::std::string(c.bytes, c.len));
    }
    // Owned input comes back as the same buffer.
    Vec<u8> v = Vec<u8>::from(bytes_of("x\0y", 3));
    // Remembered so that the check below can tell the same block from an equal copy. A caller
    // whose conversion fails thus loses neither data nor allocation.
    const u8* block = v.as_ptr();
    Vec<u8> back = CString::new_(::std::move(v)).unwrap_err().into_vec();
    EXPECT_EQ(back.as_ptr(), block);
    EXPECT_EQ(CString::new_("a\0b").error().nul_position(), 1u);  // a literal keeps its interior NUL
    EXPECT_EQ(CString::new_(str("a\0b")).unwrap_err().description(), str("nul byte found in data"));
}

TEST(CString, NulErrorBecomesAnInvalidInputIoError) {
    kelp::std::io::Error e = CString::new_(str("a\0b")).unwrap_err();
    EXPECT_EQ(e.kind(), kelp::std::io::ErrorKind::InvalidInput);
    EXPECT_EQ(e.description(), str("data provided contains a nul byte"));
    // No system call failed, so there is no OS error number to report.
    EXPECT_EQ(e.raw_os_error(), None);
}

// A function that hands text to C propagates the conversion error as an I/O error.
kelp::std::io::Result<usize> c_length(str s) {
    // On failure KELP_TRY returns from c_length at once, turning the NulError into the I/O error
    // of the return type. For "fo\0ur" strlen is never reached; it would have answered 2.
    CString c = KELP_TRY(CString::new_(s));
    return Ok(::std::strlen(c.as_ptr()));
}

TEST(CString, NulErrorPropagatesThroughTry) {
    EXPECT_EQ(c_length("four").unwrap(), 4u);
    EXPECT_EQ(c_length("fo\0ur").unwrap_err().kind(), kelp::std::io::ErrorKind::InvalidInput);
}

TEST(CString, IntoStringGivesTheSameBufferBackOnInvalidUtf8) {
    CString ok = CString::new_(str("h\u00e9llo")).unwrap();
    // The pointer is taken before the move and compared afterwards, on the success path and again
    // on the failure path.
    const char* block = ok.as_ptr();
    String s = ::std::move(ok).into_string().unwrap();
    EXPECT_EQ(s, str("h\u00e9llo"));
    EXPECT_EQ(reinterpret_cast<const char*>(s.as_ptr()), block);

    // 0xFF is fine in a C string, where only NUL is barred. UTF-8 is first checked by into_string,
    // which stops after the one good byte 'a'.
    CString bad = CString::new_(Vec<u8>{'a', 0xFF, 'b'}).unwrap();
    block = bad.as_ptr();
    auto r = ::std::move(bad).into_string();
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error().utf8_error().valid_up_to(), 1u);
    EXPECT_EQ(r.error().description(), str("C string contained non-utf8 bytes"));
    ASSERT_TRUE(r.error().source().is_some());
    EXPECT_EQ(r.error().source()->description(), str("invalid utf-8: corrupt contents"));
    CString back = ::std::move(r).unwrap_err().into_cstring();
    EXPECT_EQ(back.as_ptr(), block);
    // The length 4 covers a, 0xFF, b and the terminator, so the NUL must have survived the failed
    // conversion as well.
    EXPECT_EQ(text(back.as_bytes_with_nul()), ::std::string("a\xff" "b\0", 4));
}

TEST(CString, ConversionsKeepTheBytesAndNoSpareCapacity) {
    CString c = CString::new_(str("hello")).unwrap();
    EXPECT_EQ(text(c.as_bytes()), "hello");
    // Six bytes of the literal take in its own terminator, matching the view that includes the
    // NUL.
    EXPECT_EQ(text(c.as_bytes_with_nul()), ::std::string("hello", 6));
    EXPECT_STREQ(c.as_ptr(), "hello");
    EXPECT_EQ(c.as_c_str(), CStr::from_ptr("hello"));

    // The into_ conversions consume their object, so clones are spent here and c stays usable for
    // the raw pointer steps.
    Vec<u8> with_nul = c.clone().into_bytes_with_nul();
    EXPECT_EQ(with_nul.len(), 6u);
    EXPECT_EQ(with_nul.capacity(), 6u);
    EXPECT_EQ(text(c.clone().into_bytes().as_slice()), "hello");

    // Room for 64 bytes shrinks to 4, three letters and the NUL.
    Vec<u8> roomy = Vec<u8>::with_capacity(64);
    roomy.extend_from_slice(str("abc").as_bytes());
    EXPECT_EQ(CString::new_(::std::move(roomy)).unwrap().into_bytes_with_nul().capacity(), 4u);

    // Ownership leaves c here. The pointer has to go back through from_raw exactly once, which is
    // also what gets the memory released.
    char* raw = ::std::move(c).into_raw();
    EXPECT_STREQ(raw, "hello");
    raw[0] = 'j';  // C may change the bytes, not move the NUL
    CString back = CString::from_raw(raw);
    EXPECT_EQ(text(back.as_bytes()), "jello");

    CString empty;
    EXPECT_EQ(empty.as_bytes().size(), 0u);
    // Even the default value owns a terminator, so as_ptr can be handed to C without a special
    // case.
    EXPECT_EQ(empty.as_bytes_with_nul().size(), 1u);
    EXPECT_EQ(CString::from_vec_unchecked(Vec<u8>{'h', 'i'}).as_c_str(), CStr::from_ptr("hi"));
}

TEST(CString, FromVecWithNul) {
    // The input brings its own NUL, so none is added: capacity 32 comes down to 3 for "ok" and its
    // terminator.
    Vec<u8> good = Vec<u8>::with_capacity(32);
    good.extend_from_slice(bytes_of("ok\0", 3));
    CString c = CString::from_vec_with_nul(::std::move(good)).unwrap();
    EXPECT_EQ(text(c.as_bytes()), "ok");
    EXPECT_EQ(::std::move(c).into_bytes_with_nul().capacity(), 3u);

    // The first NUL is at 1 but the last byte is at 3, so it counts as interior although the
    // vector is properly terminated.
    auto interior = CString::from_vec_with_nul(Vec<u8>::from(bytes_of("a\0b\0", 4)));
    ASSERT_TRUE(interior.is_err());
    EXPECT_EQ(interior.error().kind(), FromBytesWithNulErrorKind::InteriorNul);
    EXPECT_EQ(interior.error().nul_position(), Some(usize{1}));
    EXPECT_EQ(text(interior.error().as_bytes()), ::std::string("a\0b\0", 4));

    auto unterminated = CString::from_vec_with_nul(Vec<u8>{'a', 'b'});
    ASSERT_TRUE(unterminated.is_err());
    EXPECT_EQ(unterminated.error().kind(), FromBytesWithNulErrorKind::NotNulTerminated);
    EXPECT_EQ(unterminated.error().nul_position(), None);
    // The rejected vector can be taken out of the error again, here without any terminator added.
    EXPECT_EQ(text(::std::move(unterminated).unwrap_err().into_bytes().as_slice()), "ab");
    EXPECT_TRUE(CString::from_vec_with_nul(Vec<u8>{}).is_err());
}

// The library's allocations are counted by a program that brings its own entry points.
TEST(CString, BorrowedInputAllocatesOnceAndOwnedInputNever) {
    kelp_test::ChildResult r = kelp_test::run_program("cstring_allocs");
    // An assertion, since the lines of a failed run would say nothing about allocations.
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ::std::map<::std::string, ::std::string> lines;
    ::std::istringstream in(r.out);
    // The first word of each line becomes the key. getline keeps the blank after it, which is why
    // the expected texts start with a space. A missing line reads as an empty string and fails its
    // comparison.
    for (::std::string name, rest; in >> name && ::std::getline(in, rest);) lines[name] = rest;
    // One allocation and no reallocation mean that room for the NUL was counted in from the start.
    EXPECT_EQ(lines["borrowed_text"], " allocs=1 bytes=6 reallocs=0");
    EXPECT_EQ(lines["borrowed_bytes"], " allocs=1 bytes=10 reallocs=0");
    // The spare capacity is given back, in place.
    EXPECT_EQ(lines["owned_bytes_with_room"], " allocs=0 bytes=0 reallocs=1");
    // Exactly full: one in-place growth for the NUL.
    EXPECT_EQ(lines["owned_text"], " allocs=0 bytes=0 reallocs=1");
    EXPECT_EQ(lines["raw_round_trip"], " allocs=0 bytes=0 reallocs=0");
    EXPECT_EQ(lines["to_owned"], " allocs=1 bytes=8 reallocs=0");
    // The single byte is the terminator of the empty string.
    EXPECT_EQ(lines["default"], " allocs=1 bytes=1 reallocs=0");
}

TEST(CStr, FromBytesWithNulNeedsExactlyOneTrailingNul) {
    struct Case {
        const char* bytes;
        usize len;
        bool ok;
        // Set for an interior NUL only; a missing terminator has no position to give. For "\0\0"
        // the first NUL, at 0, is not the last byte, so it is interior.
        Option<usize> pos;
        const char* description;
    } const cases[] = {
        {"ab", 2, false, None, "data provided is not nul terminated"},
        {"", 0, false, None, "data provided is not nul terminated"},
        {"a\0b\0", 4, false, Some(usize{1}), "data provided contains an interior nul byte"},
        {"\0\0", 2, false, Some(usize{0}), "data provided contains an interior nul byte"},
        {"ab\0", 3, true, None, ""},
        {"\0", 1, true, None, ""},
    };
    for (const auto& c : cases) {
        auto r = CStr::from_bytes_with_nul(bytes_of(c.bytes, c.len));
        ASSERT_EQ(r.is_ok(), c.ok) << c.len;
        if (c.ok) {
            // Length 3 for "ab\0" gives 2 bytes without the terminator.
            EXPECT_EQ(r.value().to_bytes().size(), c.len - 1);
            // The result views the caller's bytes and copies nothing, so those bytes have to
            // outlive it.
            EXPECT_EQ(r.value().as_ptr(), c.bytes);
        } else {
            EXPECT_EQ(r.error().nul_position(), c.pos);
            EXPECT_EQ(r.error().description(), str::from_c_str(c.description));
        }
    }
}

TEST(CStr, DebugUsesTheAsciiDefaultEscapes) {
    struct Case {
        // Passed without a length, so a case cannot contain a NUL; the bytes end at the first one.
        const char* bytes;
        const char* expected;
    } const cases[] = {
        {"a\tb\xff", "\"a\\tb\\xff\""},
        {"\r\n'\"\\", "\"\\r\\n\\'\\\"\\\\\""},
        {" ~\x7f\x01\x1f", "\" ~\\x7f\\x01\\x1f\""},
        {"caf\xc3\xa9", "\"caf\\xc3\\xa9\""},  // bytes, not characters
        {"", "\"\""},
    };
    for (const Case& c : cases) EXPECT_EQ(KELP_FORMAT("{:?}", CStr::from_ptr(c.bytes)), str::from_c_str(c.expected)) << c.expected;
    EXPECT_EQ(KELP_FORMAT("{:?}", CString::new_(str("x\ty")).unwrap()), str("\"x\\ty\""));
}

TEST(CStr, ErrorTexts) {
    EXPECT_EQ(KELP_FORMAT("{}", CString::new_(str("a\0b")).unwrap_err()), str("nul byte found in provided data at position: 1"));
    auto bytes = [](const char* p, usize n) { return CStr::from_bytes_with_nul(bytes_of(p, n)).unwrap_err(); };
    EXPECT_EQ(KELP_FORMAT("{}", bytes("ab", 2)), str("data provided is not nul terminated"));
    // The borrowed error says "at byte pos" and the owned one below says "at pos". The two
    // wordings are separate and both are pinned.
    EXPECT_EQ(KELP_FORMAT("{}", bytes("a\0b\0", 4)), str("data provided contains an interior nul byte at byte pos 1"));
    auto vec = [](const char* p, usize n) { return CString::from_vec_with_nul(Vec<u8>::from(bytes_of(p, n))).unwrap_err(); };
    EXPECT_EQ(KELP_FORMAT("{}", vec("ab", 2)), str("data provided is not nul terminated"));
    EXPECT_EQ(KELP_FORMAT("{}", vec("a\0b\0", 4)), str("data provided contains an interior nul byte at pos 1"));
    EXPECT_EQ(KELP_FORMAT("{}", CString::new_(Vec<u8>{0xFF}).unwrap().into_string().unwrap_err()),
              str("C string contained non-utf8 bytes"));
}

TEST(CStr, ErrorDebugForms) {
    // The debug form lists the rejected bytes as decimal numbers: 97 is 'a', 0 the NUL and 98 'b'.
    EXPECT_EQ(KELP_FORMAT("{:?}", CString::new_(str("a\0b")).unwrap_err()), str("NulError(1, [97, 0, 98])"));
    EXPECT_EQ(KELP_FORMAT("{:?}", CStr::from_bytes_with_nul(bytes_of("a\0b\0", 4)).unwrap_err()),
              str("FromBytesWithNulError { kind: InteriorNul(1) }"));
    EXPECT_EQ(KELP_FORMAT("{:?}", CStr::from_bytes_with_nul(bytes_of("ab", 2)).unwrap_err()),
              str("FromBytesWithNulError { kind: NotNulTerminated }"));
    EXPECT_EQ(KELP_FORMAT("{:?}", CString::from_vec_with_nul(Vec<u8>{'a', 'b'}).unwrap_err()),
              str("FromVecWithNulError { error_kind: NotNulTerminated, bytes: [97, 98] }"));
    // Byte 0 is good and the single byte after it is invalid, hence valid_up_to 1 and an error
    // length of 1.
    EXPECT_EQ(KELP_FORMAT("{:?}", CString::new_(Vec<u8>{'a', 0xFF}).unwrap().into_string().unwrap_err()),
              str("IntoStringError { inner: \"a\\xff\", error: Utf8Error { valid_up_to: 1, error_len: Some(1) } }"));
    EXPECT_EQ(KELP_FORMAT("{:?}", FromBytesWithNulErrorKind::InteriorNul), str("InteriorNul"));
}

TEST(CStr, UnwrapOfAFailedConversionShowsTheError) {
    EXPECT_PANIC((void)CString::new_(str("a\0")).unwrap(), "called `Result::unwrap()` on an `Err` value: NulError(1, [97, 0])");
}

TEST(CStr, TextViews) {
    CStr good = CStr::from_ptr("caf\xc3\xa9");
    EXPECT_EQ(good.to_str().unwrap(), str("caf\u00e9"));
    // Valid text needs no replacement characters, so the lossy view can borrow instead of
    // allocating.
    EXPECT_TRUE(good.to_string_lossy().is_borrowed());
    // Holds two faults: a byte that is never valid, and the first two bytes of a three-byte
    // sequence cut short by the end. Each becomes one U+FFFD, so the cut sequence gives one mark
    // and not two.
    CStr bad = CStr::from_ptr("a\xffz\xe2\x82");
    EXPECT_EQ(bad.to_str().unwrap_err().valid_up_to(), 1u);
    auto lossy = bad.to_string_lossy();
    EXPECT_TRUE(lossy.is_owned());
    EXPECT_EQ(lossy.get(), str("a\uFFFDz\uFFFD"));
}

TEST(CStr, DefaultOwnedCopiesAndOrdering) {
    CStr d;
    EXPECT_TRUE(d.to_bytes().empty());
    EXPECT_EQ(d.to_bytes_with_nul().size(), 1u);
    EXPECT_EQ(d.to_bytes_with_nul()[0], 0);

    CStr s = CStr::from_ptr("hello");
    EXPECT_EQ(s.to_bytes().size(), 5u);
    CString owned = s.into_c_string();
    // The pointers differ because an owned string needs a block of its own.
    EXPECT_NE(owned.as_ptr(), s.as_ptr());
    EXPECT_EQ(owned.as_c_str(), s);

    CString target = CString::new_(str("a much longer previous value")).unwrap();
    s.clone_into(target);
    EXPECT_EQ(target.as_c_str(), s);
    // Replacing a longer value leaves no spare room either: five letters and the NUL.
    EXPECT_EQ(::std::move(target).into_bytes_with_nul().capacity(), 6u);
    CString self = CString::new_(str("abc")).unwrap();
    // Source and target share one buffer here. The tail "bc" has to be copied out before the old
    // contents are overwritten or freed.
    self.as_c_str().index_from(1).clone_into(self);
    EXPECT_EQ(self.as_c_str(), CStr::from_ptr("bc"));

    // Byte order, unsigned; a prefix sorts first.
    EXPECT_LT(CStr::from_ptr("ab"), CStr::from_ptr("abc"));
    EXPECT_LT(CStr::from_ptr("abc"), CStr::from_ptr("abd"));
    // With signed char 0xFF would be -1 and sort before 'z'; as unsigned bytes it is 255 against
    // 122.
    EXPECT_LT(CStr::from_ptr("z"), CStr::from_ptr("\xff"));
    EXPECT_EQ(CStr(), CStr::from_ptr(""));
    EXPECT_NE(CStr::from_ptr("a"), CStr::from_ptr("b"));
    EXPECT_LT(CString::new_(str("a")).unwrap(), CString::new_(str("b")).unwrap());
}

TEST(CStr, IndexFromKeepsTheNul) {
    CStr s = CStr::from_ptr("abc");
    EXPECT_EQ(s.index_from(1), CStr::from_ptr("bc"));
    // Index 3 is the NUL itself, the last position allowed, and leaves the empty string.
    EXPECT_EQ(s.index_from(3), CStr());
}

TEST(CStr, IndexFromPastTheNulPanics) {
    // The bound counts the terminator: "abc" has length 4, so index 4 is the first one refused.
    EXPECT_PANIC((void)CStr::from_ptr("abc").index_from(4), "index out of bounds: the len is 4 but the index is 4");
}

}  // namespace

namespace {

// A moved-from C string is the empty one: every use sees "" and nothing is read out of bounds.
TEST(CString, MovedFromIsTheEmptyCString) {
    CString a = CString::new_("abc").unwrap();
    CString b = ::std::move(a);
    EXPECT_EQ(a.as_bytes().size(), 0u);
    // One byte, the NUL: a moved-from string still has a terminator to show.
    EXPECT_EQ(text(a.as_bytes_with_nul()), ::std::string("", 1));
    EXPECT_STREQ(a.as_ptr(), "");
    EXPECT_EQ(a, CString());
    EXPECT_EQ(KELP_FORMAT("{:?}", a), str("\"\""));
    CString c = ::std::move(b);
    // Consuming calls would spend the object, so each of the three is tried on a different
    // moved-from string: b here, then c and d.
    EXPECT_EQ(::std::move(b).into_string().unwrap(), str(""));
    CString d = ::std::move(c);
    EXPECT_EQ(::std::move(c).into_bytes_with_nul(), (Vec<u8>{0}));
    CString e = ::std::move(d);
    // Even a moved-from string has to yield a pointer that from_raw can take back, and it is taken
    // back below.
    char* raw = ::std::move(d).into_raw();
    EXPECT_STREQ(raw, "");
    EXPECT_EQ(CString::from_raw(raw), CString());
    // After four moves the last owner still holds the original text.
    EXPECT_EQ(e, CString::new_("abc").unwrap());
}

}  // namespace
