/*
 * Turns an LSDA and an instruction address into the action a frame takes. `find_eh_action` reads
 * the header and then walks the call-site table with one `DwarfReader`, and `read_encoded_pointer`
 * decodes the pointer values from that same cursor. Fields therefore have to be read in table
 * order, including those whose value is not used. A malformed value travels up as `EhError`, while
 * a null table or an address without a matching record gives NoAction.
 */
#include "panic_unwind/src/dwarf/eh.h"

#include "panic_unwind/src/dwarf/dwarf.h"

namespace kelp::panic_unwind::dwarf::eh {

Result<usize, EhError> read_encoded_pointer(DwarfReader& reader, const FrameContext& ctx, u8 encoding) {
    if (encoding == DW_EH_PE_omit) return Err(EhError{});
    // The whole byte 0x50 is its own form: an aligned absolute word, with no base applied.
    if (encoding == DW_EH_PE_aligned) {
        usize addr = reinterpret_cast<usize>(reader.ptr);
        // Rounds the cursor up to a multiple of 8: an address ending in 5 moves by 3, an aligned
        // one by 0.
        reader.ptr += (-addr) & 7;
        return Ok(static_cast<usize>(reader.read<u64>()));
    }
    // Taken before the read moves the cursor, because a pc-relative value counts from the address
    // of its own first byte.
    usize value_start = reinterpret_cast<usize>(reader.ptr);
    usize result;
    switch (encoding & 0x0F) {
        case DW_EH_PE_absptr:
        case DW_EH_PE_udata8:
        case DW_EH_PE_sdata8: result = reader.read<u64>(); break;
        case DW_EH_PE_uleb128: result = reader.read_uleb128(); break;
        case DW_EH_PE_udata2: result = reader.read<u16>(); break;
        case DW_EH_PE_udata4: result = reader.read<u32>(); break;
        case DW_EH_PE_sleb128: result = static_cast<usize>(reader.read_sleb128()); break;
        // Going through i64 extends the sign, so the bytes of -4 become 2^64 - 4 and the wrapping
        // addition of a base below moves back by 4.
        case DW_EH_PE_sdata2: result = static_cast<usize>(static_cast<i64>(reader.read<i16>())); break;
        case DW_EH_PE_sdata4: result = static_cast<usize>(static_cast<i64>(reader.read<i32>())); break;
        default: return Err(EhError{});
    }
    switch (encoding & 0x70) {
        case DW_EH_PE_absptr: break;
        case DW_EH_PE_pcrel: result += value_start; break;
        case DW_EH_PE_textrel: result += ctx.text_base(ctx.env); break;
        case DW_EH_PE_datarel: result += ctx.data_base(ctx.env); break;
        case DW_EH_PE_funcrel:
            if (ctx.function_start == 0) return Err(EhError{});
            result += ctx.function_start;
            break;
        // Also reached when 0x50 is combined with other bits, as in 0xD0 or 0x51, since only the
        // exact byte was handled above.
        default: return Err(EhError{});
    }
    if (encoding & DW_EH_PE_indirect) {
        // The sum so far is the address of a word that holds the real value, so the base must be
        // applied before this load.
        usize target;
        ::std::memcpy(&target, reinterpret_cast<const void*>(result), sizeof target);
        result = target;
    }
    return Ok(result);
}

Result<FrameAction, EhError> find_eh_action(const u8* lsda, const FrameContext& ctx) {
    if (lsda == nullptr) return Ok(FrameAction::no_action());
    DwarfReader reader(lsda);
    usize func_start = ctx.function_start;

    u8 lpad_base_encoding = reader.read<u8>();
    // With the encoding omitted, landing pads are offsets from the function start.
    usize lpad_base = func_start;
    if (lpad_base_encoding != DW_EH_PE_omit) lpad_base = KELP_TRY(read_encoded_pointer(reader, ctx, lpad_base_encoding));

    // The type table and the action records are not needed: every catch here catches all.
    u8 ttype_encoding = reader.read<u8>();
    // Read only to step over the field; the call-site encoding follows it.
    if (ttype_encoding != DW_EH_PE_omit) (void)reader.read_uleb128();

    u8 call_site_encoding = reader.read<u8>();
    u64 table_len = reader.read_uleb128();
    // Counted in bytes consumed: `ptr + table_len` would wrap for a length near 2^64.
    const u8* table_start = reader.ptr;

    usize ip = ctx.ip;
    while (static_cast<u64>(reader.ptr - table_start) < table_len) {
        usize cs_start = KELP_TRY(read_encoded_pointer(reader, ctx, call_site_encoding));
        usize cs_len = KELP_TRY(read_encoded_pointer(reader, ctx, call_site_encoding));
        usize cs_lpad = KELP_TRY(read_encoded_pointer(reader, ctx, call_site_encoding));
        // Read before the range tests so that the cursor stands at the next record when the loop
        // goes on.
        u64 cs_action = reader.read_uleb128();
        // Records are sorted by start address.
        if (ip < func_start + cs_start) break;
        // The range is half open: with function start 0x1000, `cs_start` 0x10 and `cs_len` 8,
        // addresses 0x1010 to 0x1017 match and 0x1018 moves on to the next record.
        if (ip < func_start + cs_start + cs_len) {
            // Tested before the base is added, as the sum would hide the zero that means "no
            // landing pad".
            if (cs_lpad == 0) return Ok(FrameAction::no_action());
            usize lpad = lpad_base + cs_lpad;
            return Ok(FrameAction{cs_action == 0 ? FrameAction::Kind::RunCleanup : FrameAction::Kind::CatchHere, lpad});
        }
    }
    return Ok(FrameAction::no_action());
}

}  // namespace kelp::panic_unwind::dwarf::eh
