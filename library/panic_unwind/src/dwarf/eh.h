// The exception-handling part of the LSDA: pointer encodings and the call-site table search
// that tells the personality routine what a frame does.
#pragma once

#include "core/src/result/result.h"

namespace kelp::panic_unwind::dwarf {
class DwarfReader;
}

namespace kelp::panic_unwind::dwarf::eh {

inline constexpr u8 DW_EH_PE_omit = 0xFF;
inline constexpr u8 DW_EH_PE_absptr = 0x00;
inline constexpr u8 DW_EH_PE_uleb128 = 0x01;
inline constexpr u8 DW_EH_PE_udata2 = 0x02;
inline constexpr u8 DW_EH_PE_udata4 = 0x03;
inline constexpr u8 DW_EH_PE_udata8 = 0x04;
inline constexpr u8 DW_EH_PE_sleb128 = 0x09;
inline constexpr u8 DW_EH_PE_sdata2 = 0x0A;
inline constexpr u8 DW_EH_PE_sdata4 = 0x0B;
inline constexpr u8 DW_EH_PE_sdata8 = 0x0C;
inline constexpr u8 DW_EH_PE_pcrel = 0x10;
inline constexpr u8 DW_EH_PE_textrel = 0x20;
inline constexpr u8 DW_EH_PE_datarel = 0x30;
inline constexpr u8 DW_EH_PE_funcrel = 0x40;
inline constexpr u8 DW_EH_PE_aligned = 0x50;
inline constexpr u8 DW_EH_PE_indirect = 0x80;

// What the unwinder knows about the frame being searched. The bases are asked for only when an
// encoding needs them.
struct FrameContext {
    usize ip;              // the address searched for (already moved inside the call instruction)
    usize function_start;  // the unwinder's region start; 0 when unknown
    usize (*text_base)(void* env);
    usize (*data_base)(void* env);
    void* env;  // passed to the two accessors
};

// What the frame does for an exception passing through it.
struct FrameAction {
    enum class Kind : u8 { NoAction, RunCleanup, CatchHere };
    Kind kind;
    usize lpad;  // the landing pad's address; 0 for NoAction

    static constexpr FrameAction no_action() { return {Kind::NoAction, 0}; }
    friend constexpr bool operator==(FrameAction, FrameAction) = default;
};

// A malformed LSDA: an omitted value where one is required, a reserved encoding, or a
// function-relative value without a function start.
struct EhError {
    friend constexpr bool operator==(EhError, EhError) = default;
};

// Decides what the frame whose LSDA starts at `lsda` (may be null) does at `ctx.ip`. A table
// without a matching call site means NoAction; every non-zero action counts as a catch.
Result<FrameAction, EhError> find_eh_action(const u8* lsda, const FrameContext& ctx);

// Reads one value in the pointer encoding `encoding`, applying its base and indirection.
Result<usize, EhError> read_encoded_pointer(DwarfReader& reader, const FrameContext& ctx, u8 encoding);

}  // namespace kelp::panic_unwind::dwarf::eh
