/*
 * Feeds hand-assembled bytes to the exception-table code, layer by layer: LEB128 and fixed-width
 * reads, then encoded pointers, then the call-site search over a whole LSDA, and last the
 * personality decision that rests on such a search. The helpers build the tables in memory and
 * describe a frame with plain numbers, so no stack is unwound and each expected address can be
 * worked out by hand. The reader is given a start pointer and no length, so every table must hold
 * all the bytes its header and records call for.
 */
#include "panic_unwind/src/dwarf/dwarf.h"

#include <initializer_list>
#include <vector>

#include "panic_unwind/src/personality.h"
#include "support/support.h"

namespace {

using namespace kelp::prelude;
using kelp::panic_unwind::dwarf::DwarfReader;
using kelp::panic_unwind::dwarf::eh::FrameAction;
using kelp::panic_unwind::dwarf::eh::FrameContext;
namespace eh = kelp::panic_unwind::dwarf::eh;
using Kind = FrameAction::Kind;

constexpr usize TEXT_BASE = 0x7000'0000;
// This is 2^64 - 16, so the datarel case with offset 0x20 must come out as 0x10.
constexpr usize DATA_BASE = 0xFFFF'FFFF'FFFF'FFF0;  // additions wrap around

// Both callbacks ignore their argument, so the null pointer that frame() stores last is never
// dereferenced by them.
usize text_base(void*) { return TEXT_BASE; }
usize data_base(void*) { return DATA_BASE; }
FrameContext frame(usize ip, usize function_start) { return {ip, function_start, text_base, data_base, nullptr}; }

// Writes seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes
// 0xAC, 0x02. The do-while makes zero come out as one byte 0x00 instead of nothing.
std::vector<u8> uleb(u64 v) {
    std::vector<u8> out;
    do {
        u8 b = v & 0x7F;
        v >>= 7;
        out.push_back(v ? (b | 0x80) : b);
    } while (v);
    return out;
}

void append(std::vector<u8>& to, const std::vector<u8>& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

// start is relative to the function start, lpad to the landing-pad base, which is the function
// start when the header omits one. An lpad of 0 means there is nothing to run; otherwise action 0
// marks a cleanup and the nonzero actions used here a catch.
struct CallSite {
    u64 start, len, lpad, action;
};

// An LSDA with uleb128 call sites; `lpstart` is appended raw after its encoding byte.
std::vector<u8> lsda(u8 lpstart_enc, std::vector<u8> lpstart, u8 ttype_enc, std::initializer_list<CallSite> sites) {
    std::vector<u8> out{lpstart_enc};
    append(out, lpstart);
    out.push_back(ttype_enc);
    // The offset is present only if the type table is. 300 takes two bytes, so a parser that
    // skipped just one would read the rest of the header out of step.
    if (ttype_enc != eh::DW_EH_PE_omit) append(out, uleb(300));  // offset is never followed
    out.push_back(eh::DW_EH_PE_uleb128);
    // The records are encoded on their own first, because their length in bytes must stand before
    // them and is itself of variable size.
    std::vector<u8> table;
    for (const CallSite& s : sites) {
        append(table, uleb(s.start));
        append(table, uleb(s.len));
        append(table, uleb(s.lpad));
        append(table, uleb(s.action));
    }
    append(out, uleb(table.size()));
    append(out, table);
    out.push_back(0xEE);  // trailing action table byte: must not be read as a call site
    return out;
}

// E5 8E 26 is 0x65 + (0x0E << 7) + (0x26 << 14) = 624485. In signed values bit 0x40 of the last
// byte is the sign, so 0x3F is 63 but 0x40 is -64.
TEST(DwarfReader, Leb128EdgeCases) {
    struct Case {
        std::vector<u8> bytes;
        bool is_signed;
        u64 expected;
        usize consumed;
    } cases[] = {
        {{0x00}, false, 0, 1},
        {{0x7F}, false, 127, 1},
        {{0xE5, 0x8E, 0x26}, false, 624485, 3},
        {{0x80, 0x80, 0x00}, false, 0, 3},
        // Eleven bytes: the bits past the 64th are dropped, the bytes still consumed.
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, false, ~0ull, 11},
        {{0x7F}, true, static_cast<u64>(-1), 1},
        {{0x3F}, true, 63, 1},
        {{0x40}, true, static_cast<u64>(-64), 1},
        {{0x80, 0x7F}, true, static_cast<u64>(-128), 2},
        {{0xC0, 0xBB, 0x78}, true, static_cast<u64>(-123456), 3},
        // Ten bytes already fill 64 bits: no sign extension beyond them.
        {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x7F}, true, 1ull << 63, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        DwarfReader r(c.bytes.data());
        // The signed result is cast to u64 so that both kinds can share one expected field.
        u64 got = c.is_signed ? static_cast<u64>(r.read_sleb128()) : r.read_uleb128();
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(static_cast<usize>(r.ptr - c.bytes.data()), c.consumed);
    }
}

TEST(DwarfReader, FixedWidthReadsAreUnalignedLittleEndian) {
    alignas(8) u8 bytes[16] = {0xAA, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
    // Starting at an odd address puts the u16 at offset 1, the u32 at 3 and the u8 at 7, so
    // neither wide read is aligned.
    DwarfReader r(bytes + 1);
    EXPECT_EQ(r.read<u16>(), 0x0201);
    EXPECT_EQ(r.read<u32>(), 0x06050403u);
    EXPECT_EQ(r.read<u8>(), 0x07);
    EXPECT_EQ(r.ptr, bytes + 8);
}

// The low four bits of an encoding give the format, 0x70 masks the base to add, and 0x80 asks for
// one more load through the result. 0x1B is therefore pc-relative (0x10) with a signed four-byte
// value (0x0B).
TEST(ReadEncodedPointer, EveryFormatAndApplication) {
    static const u64 target_word = 0x1122334455667788;
    // The alignment fixes the padding in the aligned case: from offset 1, seven bytes are skipped
    // to reach offset 8, then eight are read, which makes 15 consumed.
    alignas(8) u8 buf[32] = {};
    // The pc-relative case needs the real address of the buffer: the value -4 stored at offset 4
    // must lead back to its start.
    const usize buf_addr = reinterpret_cast<usize>(buf);
    struct Case {
        const char* name;
        u8 encoding;
        std::vector<u8> bytes;
        usize offset;  // where the value starts in buf
        usize function_start;
        usize expected;
        usize consumed;  // from the start offset, including any alignment padding
    };
    // Holds the address of target_word, so the indirect case must return the word found there and
    // not the address.
    std::vector<u8> indirect_target(8);
    u64 target_addr = reinterpret_cast<usize>(&target_word);
    std::memcpy(indirect_target.data(), &target_addr, 8);
    const Case cases[] = {
        {"absptr", 0x00, {1, 2, 3, 4, 5, 6, 7, 8}, 1, 0, 0x0807060504030201, 8},
        {"udata8", 0x04, {1, 0, 0, 0, 0, 0, 0, 0x80}, 0, 0, 0x8000000000000001, 8},
        {"sdata8", 0x0C, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0, 0, ~usize{0}, 8},
        {"uleb128", 0x01, {0xE5, 0x8E, 0x26}, 0, 0, 624485, 3},
        {"udata2", 0x02, {0xFF, 0xFF}, 0, 0, 0xFFFF, 2},
        {"udata4", 0x03, {0, 0, 0, 0x80}, 0, 0, 0x80000000, 4},
        {"sleb128", 0x09, {0x7F}, 0, 0, ~usize{0}, 1},
        {"sdata2", 0x0A, {0xFE, 0xFF}, 0, 0, static_cast<usize>(-2), 2},
        {"sdata4", 0x0B, {0, 0, 0, 0x80}, 0, 0, 0xFFFFFFFF80000000, 4},
        {"pcrel sdata4", 0x1B, {0xFC, 0xFF, 0xFF, 0xFF}, 4, 0, buf_addr + 4 - 4, 4},
        {"textrel udata2", 0x22, {0x10, 0x00}, 0, 0, TEXT_BASE + 0x10, 2},
        {"datarel wraps", 0x33, {0x20, 0, 0, 0}, 0, 0, 0x10, 4},
        {"funcrel uleb128", 0x41, {0x05}, 0, 0x4000, 0x4005, 1},
        {"aligned skips to 8", 0x50, {0, 0, 0, 0, 0, 0, 0, 0x2A, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0x2A, 15},
        {"indirect absptr", 0x80, indirect_target, 8, 0, target_word, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what a longer case before this one left behind, so that a read that runs too far
        // meets zeros and not old data.
        std::memset(buf, 0, sizeof buf);
        std::memcpy(buf + c.offset, c.bytes.data(), c.bytes.size());
        DwarfReader r(buf + c.offset);
        auto got = eh::read_encoded_pointer(r, frame(0, c.function_start), c.encoding);
        ASSERT_TRUE(got.is_ok());
        EXPECT_EQ(got.value(), c.expected);
        EXPECT_EQ(static_cast<usize>(r.ptr - (buf + c.offset)), c.consumed);
    }
}

TEST(ReadEncodedPointer, OmittedReservedAndUnsupportedEncodingsAreErrors) {
    alignas(8) u8 buf[16] = {};
    // 0xFF is the omitted pointer, the 0x05 to 0x08 and 0x0D to 0x0F formats are reserved, 0x53
    // joins aligned with a format other than absptr, and 0x60 and 0x70 name no known base. The
    // function start is nonzero, so none of these can fail for lack of one.
    for (u8 enc : {0xFF, 0x05, 0x06, 0x07, 0x08, 0x0D, 0x0E, 0x0F, 0x15, 0x53, 0x63, 0x73, 0x60, 0x70}) {
        SCOPED_TRACE(static_cast<int>(enc));
        DwarfReader r(buf);
        EXPECT_TRUE(eh::read_encoded_pointer(r, frame(0, 0x1000), enc).is_err());
    }
    DwarfReader r(buf);
    EXPECT_TRUE(eh::read_encoded_pointer(r, frame(0, 0), 0x41).is_err()) << "funcrel without a function start";
}

TEST(FindEhAction, CallSiteTableSearch) {
    constexpr usize F = 0x1000;
    // Ranges are half open: F+0x10 to F+0x1F is a cleanup, F+0x20 to F+0x2F has no landing pad,
    // F+0x30 to F+0x3F is a catch.
    const auto table = lsda(eh::DW_EH_PE_omit, {}, eh::DW_EH_PE_omit,
                            {{0x10, 0x10, 0x40, 0}, {0x20, 0x10, 0, 1}, {0x30, 0x10, 0x50, 3}});
    const std::vector<u8> ttype_table = lsda(eh::DW_EH_PE_omit, {}, 0x9B, {{0x10, 0x10, 0x40, 0}});
    std::vector<u8> base{0, 0x90, 0, 0, 0, 0, 0, 0};  // absptr 0x9000
    // The base moves only the landing pad, 0x9000 + 0x40 = 0x9040; the record's range still counts
    // from F.
    const auto explicit_base = lsda(eh::DW_EH_PE_absptr, base, eh::DW_EH_PE_omit, {{0x10, 0x10, 0x40, 2}});
    struct Case {
        const char* name;
        const std::vector<u8>* lsda;
        usize ip;
        FrameAction expected;
    } cases[] = {
        {"before the first record", &table, F + 0x0F, FrameAction::no_action()},
        {"first byte of a cleanup record", &table, F + 0x10, {Kind::RunCleanup, F + 0x40}},
        {"last byte of a cleanup record", &table, F + 0x1F, {Kind::RunCleanup, F + 0x40}},
        {"record with landing pad 0", &table, F + 0x25, FrameAction::no_action()},
        {"catch record", &table, F + 0x30, {Kind::CatchHere, F + 0x50}},
        {"past all records", &table, F + 0x40, FrameAction::no_action()},
        {"type table offset skipped", &ttype_table, F + 0x18, {Kind::RunCleanup, F + 0x40}},
        {"explicit landing-pad base", &explicit_base, F + 0x10, {Kind::CatchHere, 0x9040}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = eh::find_eh_action(c.lsda->data(), frame(c.ip, F));
        ASSERT_TRUE(got.is_ok());
        EXPECT_EQ(got.value(), c.expected);
    }
    // A function without an LSDA is no error; it just has nothing to do.
    EXPECT_EQ(eh::find_eh_action(nullptr, frame(F, F)).value(), FrameAction::no_action());
}

TEST(FindEhAction, MalformedTablesAreErrors) {
    // Reserved call-site format 0x05, followed by a length of 3 and three filler bytes.
    std::vector<u8> reserved_cs{eh::DW_EH_PE_omit, eh::DW_EH_PE_omit, 0x05, 3, 0, 0, 0};
    // 0x61 has a valid uleb128 format but the undefined base 0x60, so the format alone must not be
    // accepted.
    std::vector<u8> reserved_app{eh::DW_EH_PE_omit, eh::DW_EH_PE_omit, 0x61, 4, 0, 1, 1, 0};
    // The landing-pad base is function-relative, and the frame it is used with has function start
    // 0.
    std::vector<u8> funcrel_base{0x41, 0x00, eh::DW_EH_PE_omit, eh::DW_EH_PE_uleb128, 0};
    EXPECT_TRUE(eh::find_eh_action(reserved_cs.data(), frame(0x1005, 0x1000)).is_err());
    EXPECT_TRUE(eh::find_eh_action(reserved_app.data(), frame(0x1005, 0x1000)).is_err());
    EXPECT_TRUE(eh::find_eh_action(funcrel_base.data(), frame(5, 0)).is_err());
}

TEST(FindEhAction, TableLengthNearTwoToThe64StillReadsTheRecords) {
    // omit, omit, uleb128 call sites, length 2^64 - 1, then {start 0, len 16, lpad 8, action 1}.
    std::vector<u8> table{eh::DW_EH_PE_omit, eh::DW_EH_PE_omit, eh::DW_EH_PE_uleb128};
    // Added to a pointer, this length wraps to one byte before the first record, so a plain
    // comparison with the end would take the table for empty.
    append(table, uleb(~u64{0}));
    // Offset 5 falls within 0 to 15, so this first record matches and nothing after it is needed.
    append(table, {0, 16, 8, 1});
    auto got = eh::find_eh_action(table.data(), frame(0x1005, 0x1000));
    ASSERT_TRUE(got.is_ok());
    EXPECT_EQ(got.value(), (FrameAction{Kind::CatchHere, 0x1008}));
}

TEST(Personality, DecisionsByPhaseVersionAndFrameKind) {
    using kelp::panic_unwind::detail::decide;
    constexpr usize F = 0x1000;
    // F+0x10 to F+0x1F is a cleanup with its pad at F+0x40, F+0x20 to F+0x2F a catch with its pad
    // at F+0x50.
    const auto table = lsda(eh::DW_EH_PE_omit, {}, eh::DW_EH_PE_omit, {{0x10, 0x10, 0x40, 0}, {0x20, 0x10, 0x50, 1}});
    const std::vector<u8> bad{eh::DW_EH_PE_omit, eh::DW_EH_PE_omit, 0x07, 3, 0, 0, 0};
    const auto search = _UA_SEARCH_PHASE;
    const auto cleanup = _UA_CLEANUP_PHASE;
    struct Case {
        const char* name;
        int version;
        _Unwind_Action actions;
        const u8* lsda;
        usize ip;
        // Nonzero means ip is the exact instruction. Zero means it is a return address and is
        // looked up one byte lower: F+0x20 then counts as F+0x1F and finds the cleanup, not the
        // catch.
        int before;
        _Unwind_Reason_Code code;
        usize lpad;
    } cases[] = {
        {"wrong version", 2, search, table.data(), F + 0x25, 0, _URC_FATAL_PHASE1_ERROR, 0},
        {"no LSDA, search", 1, search, nullptr, F + 0x25, 0, _URC_CONTINUE_UNWIND, 0},
        {"no LSDA, cleanup", 1, cleanup, nullptr, F + 0x25, 0, _URC_CONTINUE_UNWIND, 0},
        {"search passes a cleanup", 1, search, table.data(), F + 0x15, 0, _URC_CONTINUE_UNWIND, 0},
        {"search stops at a catch", 1, search, table.data(), F + 0x25, 0, _URC_HANDLER_FOUND, 0},
        {"cleanup runs a cleanup", 1, cleanup, table.data(), F + 0x15, 0, _URC_INSTALL_CONTEXT, F + 0x40},
        {"cleanup enters a catch", 1, cleanup, table.data(), F + 0x25, 0, _URC_INSTALL_CONTEXT, F + 0x50},
        {"cleanup outside every record", 1, cleanup, table.data(), F + 0x45, 0, _URC_CONTINUE_UNWIND, 0},
        {"malformed, search", 1, search, bad.data(), F + 0x15, 0, _URC_FATAL_PHASE1_ERROR, 0},
        {"malformed, cleanup", 1, cleanup, bad.data(), F + 0x15, 0, _URC_FATAL_PHASE1_ERROR, 0},
        // A return address just past a record belongs to the call inside it...
        {"return address at record end", 1, cleanup, table.data(), F + 0x20, 0, _URC_INSTALL_CONTEXT, F + 0x40},
        // ...while a signal frame's address is exact.
        {"signal frame at record start", 1, cleanup, table.data(), F + 0x20, 1, _URC_INSTALL_CONTEXT, F + 0x50},
        {"signal frame before first record", 1, cleanup, table.data(), F + 0x10 - 1, 1, _URC_CONTINUE_UNWIND, 0},
        {"return address at first record start", 1, cleanup, table.data(), F + 0x10, 0, _URC_CONTINUE_UNWIND, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The frame is passed with ip 0, so the address to look up has to come from the separate
        // ip argument.
        auto d = decide(c.version, c.actions, c.lsda, c.ip, c.before, frame(0, F));
        EXPECT_EQ(d.code, c.code);
        // The landing pad matters only when control is to be transferred; for the other codes the
        // zeros in the table are fillers.
        if (c.code == _URC_INSTALL_CONTEXT) {
            EXPECT_EQ(d.lpad, c.lpad);
        }
    }
}

}  // namespace
