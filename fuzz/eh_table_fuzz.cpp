// The exception-table (LSDA) reader over random tables. The reader takes no length by design, so
// the harness writes well-formed framing itself: header, call-site records in a random pointer
// encoding (every format and application, indirection, the aligned form, reserved and omitted
// encodings), random LEB128 padding, and the exact table length or one near 2^64. It knows every
// value it encoded, so the expected action follows from the values, not from decoding them.
#include <vector>

#include "fuzz_support.h"
#include "panic_unwind/src/dwarf/dwarf.h"

using namespace kelp::prelude;
namespace eh = kelp::panic_unwind::dwarf::eh;
using eh::FrameAction;
using Kind = FrameAction::Kind;

namespace {

constexpr size_t BUF = 4096, SLOTS = 3072;  // values go below SLOTS, indirection targets above
alignas(8) u8 buf[BUF];

struct Bases {
    u64 text, data;
};
usize text_base(void* env) { return static_cast<Bases*>(env)->text; }
usize data_base(void* env) { return static_cast<Bases*>(env)->data; }

// An encoded value the harness wrote: what the reader must produce, or that it must fail.
// `unusable` marks an indirect value whose narrow format could not reach the harness's slot.
struct Expect {
    bool error;
    u64 value;
    bool unusable = false;
};

class Writer {
public:
    explicit Writer(fuzz::Input& in) : in_(in) {}
    bool full() const { return pos_ + 32 > SLOTS; }
    u64 addr() const { return reinterpret_cast<u64>(buf + pos_); }
    void byte(u8 b) { buf[pos_++] = b; }
    void fixed(u64 v, size_t n) {
        std::memcpy(buf + pos_, &v, n);  // little-endian, as the reader expects
        pos_ += n;
    }
    // LEB128 with `pad` extra groups that add nothing (zeros, or sign groups when signed).
    void leb(u64 v, bool is_signed, unsigned pad) {
        for (;;) {
            u8 b = v & 0x7F;
            bool negative = is_signed && static_cast<i64>(v) < 0;
            u64 next = is_signed ? static_cast<u64>(static_cast<i64>(v) >> 7) : v >> 7;
            bool done = is_signed ? (next == (negative ? ~u64{0} : 0) && ((b & 0x40) != 0) == negative) : next == 0;
            if (done && pad == 0) {
                byte(b);
                return;
            }
            byte(b | 0x80);
            if (done) {
                // Padding: groups that repeat the sign (or zero), then a final one.
                u8 fill = negative ? 0x7F : 0x00;
                for (unsigned i = 1; i < pad; ++i) byte(static_cast<u8>(fill | 0x80));
                byte(fill);
                return;
            }
            v = next;
        }
    }
    unsigned pad() { return in_.take<u8>() % 4 == 0 ? in_.take<u8>() % 12 : 0; }

    // Writes one value in `enc` and says what reading it must give. `ctx` supplies the bases.
    Expect value(u8 enc, const eh::FrameContext& ctx) {
        if (enc == eh::DW_EH_PE_omit) return {true, 0};
        if (enc == eh::DW_EH_PE_aligned) {
            while (addr() % 8) byte(in_.take<u8>());  // padding the reader must skip
            u64 v = in_.take<u64>();
            fixed(v, 8);
            return {false, v};
        }
        u8 format = enc & 0x0F, app = enc & 0x70;
        bool indirect = enc & eh::DW_EH_PE_indirect;
        u64 start = addr();
        u64 base = 0;
        bool bad_app = false;
        switch (app) {
            case eh::DW_EH_PE_absptr: break;
            case eh::DW_EH_PE_pcrel: base = start; break;
            case eh::DW_EH_PE_textrel: base = ctx.text_base(ctx.env); break;
            case eh::DW_EH_PE_datarel: base = ctx.data_base(ctx.env); break;
            case eh::DW_EH_PE_funcrel: base = ctx.function_start; bad_app = ctx.function_start == 0; break;
            default: bad_app = true;
        }
        u64 raw = in_.take<u64>();
        u64 slot_addr = 0, slot_value = 0;
        if (indirect) {
            // Point at a slot of our own that holds the final value (each value its own slot).
            size_t slot = SLOTS + 8 * next_slot_++;
            slot_value = in_.take<u64>();
            std::memcpy(buf + slot, &slot_value, 8);
            slot_addr = reinterpret_cast<u64>(buf + slot);
            raw = slot_addr - base;
        }
        u64 decoded;
        switch (format) {
            case eh::DW_EH_PE_absptr:
            case eh::DW_EH_PE_udata8:
            case eh::DW_EH_PE_sdata8: fixed(raw, 8); decoded = raw; break;
            case eh::DW_EH_PE_udata2: fixed(raw, 2); decoded = static_cast<u16>(raw); break;
            case eh::DW_EH_PE_udata4: fixed(raw, 4); decoded = static_cast<u32>(raw); break;
            case eh::DW_EH_PE_sdata2: fixed(raw, 2); decoded = static_cast<u64>(static_cast<i64>(static_cast<i16>(raw))); break;
            case eh::DW_EH_PE_sdata4: fixed(raw, 4); decoded = static_cast<u64>(static_cast<i64>(static_cast<i32>(raw))); break;
            case eh::DW_EH_PE_uleb128: leb(raw, false, pad()); decoded = raw; break;
            case eh::DW_EH_PE_sleb128: leb(raw, true, pad()); decoded = raw; break;
            default: return {true, 0};  // a reserved format: nothing is read
        }
        if (bad_app) return {true, 0};
        u64 result = decoded + base;
        if (indirect) return result == slot_addr ? Expect{false, slot_value} : Expect{true, 0, true};
        return {false, result};
    }

private:
    fuzz::Input& in_;
    size_t pos_ = 0;
    size_t next_slot_ = 0;  // at most 3 values a record and 6 records, well below the 128 slots
};

// An encoding byte: mostly valid forms, sometimes reserved or omitted ones.
u8 encoding(fuzz::Input& in, bool may_omit) {
    static const u8 formats[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x09, 0x0A, 0x0B, 0x0C};
    u8 r = in.take<u8>();
    if (r < 8) return in.take<u8>();  // anything, reserved and aligned forms included
    if (r < 16 && may_omit) return eh::DW_EH_PE_omit;
    if (r < 24) return eh::DW_EH_PE_aligned;
    u8 e = formats[r % 9] | static_cast<u8>(((r >> 4) % 5) << 4);
    if (in.take<u8>() < 24) e |= eh::DW_EH_PE_indirect;
    return e;
}

struct Record {
    Expect start, len, lpad;
    u64 action;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    std::memset(buf, 0, sizeof buf);
    Bases bases{in.take<u64>(), in.take<u64>()};
    eh::FrameContext ctx{0, in.take<u8>() < 16 ? 0 : in.take<u64>(), text_base, data_base, &bases};
    Writer w(in);

    // Header: landing-pad base, type table (skipped by the reader), call-site encoding, length.
    u8 lpad_enc = in.take<u8>() < 192 ? eh::DW_EH_PE_omit : encoding(in, false);
    w.byte(lpad_enc);
    Expect lpad_base{false, ctx.function_start};
    if (lpad_enc != eh::DW_EH_PE_omit) lpad_base = w.value(lpad_enc, ctx);
    if (lpad_base.unusable) return 0;
    u8 ttype_enc = in.take<u8>() < 128 ? eh::DW_EH_PE_omit : in.take<u8>();
    w.byte(ttype_enc);
    if (ttype_enc != eh::DW_EH_PE_omit) w.leb(in.take<u64>(), false, w.pad());
    u8 cs_enc = encoding(in, true);
    w.byte(cs_enc);
    bool huge = in.take<u8>() < 32;
    // The length goes in a fixed number of groups, patched once the records are written.
    unsigned len_groups = huge ? 10 : 2 + in.take<u8>() % 3;
    u8* len_at = buf + (w.addr() - reinterpret_cast<u64>(buf));
    for (unsigned i = 0; i < len_groups; ++i) w.byte(0);
    u64 table_start = w.addr();

    std::vector<Record> records;
    unsigned count = in.take<u8>() % 7;
    for (unsigned i = 0; i < count && !w.full(); ++i) {
        Record r{};
        r.start = w.value(cs_enc, ctx);
        r.len = w.value(cs_enc, ctx);
        r.lpad = w.value(cs_enc, ctx);
        for (const Expect* e : {&r.start, &r.len, &r.lpad})
            if (e->unusable) return 0;
        r.action = in.take<u8>() < 128 ? 0 : in.take<u64>();
        w.leb(r.action, false, w.pad());
        records.push_back(r);
        // The reader stops at the first error, so nothing after an invalid value is needed.
        if (r.start.error || r.len.error || r.lpad.error) break;
    }
    u64 table_len = huge ? ~u64{0} - in.take<u8>() : w.addr() - table_start;
    for (unsigned i = 0; i < len_groups; ++i) {
        u8 b = table_len >> (7 * i) & 0x7F;
        len_at[i] = i + 1 < len_groups ? (b | 0x80) : b;
    }
    if (!huge) FUZZ_CHECK(table_len < (u64{1} << (7 * len_groups)), "length does not fit its groups");
    w.byte(0xEE);  // what follows the table (the action records) must not be read as a call site

    // The address searched for: around one record's range, or anywhere.
    u8 pick = in.take<u8>();
    if (!records.empty() && !records[pick % records.size()].start.error && !records[pick % records.size()].len.error) {
        const Record& r = records[pick % records.size()];
        u64 offsets[] = {0, r.len.value - 1, r.len.value, ~u64{0}, in.take<u64>() % (r.len.value | 1)};
        ctx.ip = ctx.function_start + r.start.value + offsets[in.take<u8>() % 5];
    } else {
        ctx.ip = in.take<u64>();
    }

    // The search, on the values as written.
    bool expect_error = lpad_base.error;
    bool decided = expect_error;
    FrameAction expect = FrameAction::no_action();
    for (size_t i = 0; i < records.size() && !decided; ++i) {
        const Record& r = records[i];
        if (r.start.error || r.len.error || r.lpad.error) {
            expect_error = decided = true;
            break;
        }
        if (ctx.ip < ctx.function_start + r.start.value) {
            decided = true;
        } else if (ctx.ip < ctx.function_start + r.start.value + r.len.value) {
            decided = true;
            if (r.lpad.value != 0)
                expect = {r.action == 0 ? Kind::RunCleanup : Kind::CatchHere, lpad_base.value + r.lpad.value};
        }
    }
    // With a length near 2^64 the records seem to go on; only a decision among ours is defined.
    if (huge && !decided) return 0;

    auto got = eh::find_eh_action(buf, ctx);
    FUZZ_CHECK(got.is_ok() == !expect_error, "ok %d, expected error %d (%zu records, call-site encoding %02x)",
               got.is_ok(), expect_error, records.size(), cs_enc);
    if (got.is_ok())
        FUZZ_CHECK(got.value() == expect, "action %d lpad %llx, expected %d lpad %llx", static_cast<int>(got.value().kind),
                   static_cast<unsigned long long>(got.value().lpad), static_cast<int>(expect.kind),
                   static_cast<unsigned long long>(expect.lpad));
    return 0;
}
