/*
 * Answers the unwinder for one frame at a time, in both the search and the cleanup phase.
 * `kelp_eh_personality` collects the table, address and bases from the unwinder's context,
 * `decide` maps them to a reason code without touching that context, and only an install decision
 * is written back to the registers.
 */
#include "panic_unwind/src/personality.h"

#include "panic_unwind/src/panic_unwind.h"

namespace kelp::panic_unwind::detail {

using dwarf::eh::FrameAction;

Decision decide(int version, _Unwind_Action actions, const u8* lsda, usize ip, int ip_before_insn,
                dwarf::eh::FrameContext frame) {
    if (version != 1) return {_URC_FATAL_PHASE1_ERROR, 0};
    // A return address points after the call; one byte back lies inside its call-site range.
    frame.ip = ip_before_insn ? ip : ip - 1;
    Result<FrameAction, dwarf::eh::EhError> found = dwarf::eh::find_eh_action(lsda, frame);
    if (found.is_err()) return {_URC_FATAL_PHASE1_ERROR, 0};
    // Valid only because the error case has returned just above.
    FrameAction action = ::std::move(found).unwrap_unchecked();
    // The search phase changes nothing in the frame: one with only cleanup is passed over here and
    // gets its turn in the second phase.
    if (actions & _UA_SEARCH_PHASE) {
        if (action.kind == FrameAction::Kind::CatchHere) return {_URC_HANDLER_FOUND, 0};
        return {_URC_CONTINUE_UNWIND, 0};
    }
    if (action.kind == FrameAction::Kind::NoAction) return {_URC_CONTINUE_UNWIND, 0};
    // Cleanups and catches both resume at their landing pad.
    return {_URC_INSTALL_CONTEXT, action.lpad};
}

namespace {
// The `env` handed to these accessors is the unwinder context that `kelp_eh_personality` stores in
// the frame.
usize text_base(void* ctx) { return _Unwind_GetTextRelBase(static_cast<_Unwind_Context*>(ctx)); }
usize data_base(void* ctx) { return _Unwind_GetDataRelBase(static_cast<_Unwind_Context*>(ctx)); }
}  // namespace

}  // namespace kelp::panic_unwind::detail

extern "C" _Unwind_Reason_Code kelp_eh_personality(int version, _Unwind_Action actions, kelp::u64,
                                                   _Unwind_Exception* exception_object, _Unwind_Context* context) {
    using namespace kelp::panic_unwind;
    auto lsda = static_cast<const kelp::u8*>(_Unwind_GetLanguageSpecificData(context));
    int before = 0;
    kelp::usize ip = _Unwind_GetIPInfo(context, &before);
    // The address is 0 here because `decide` fills it in after adjusting `ip`.
    dwarf::eh::FrameContext frame{0, _Unwind_GetRegionStart(context), detail::text_base, detail::data_base, context};
    detail::Decision d = detail::decide(version, actions, lsda, ip, before, frame);
    if (d.code == _URC_INSTALL_CONTEXT) {
        // The landing pad finds the exception object in the first exception register and 0 in the
        // second.
        _Unwind_SetGR(context, __builtin_eh_return_data_regno(0), reinterpret_cast<_Unwind_Word>(exception_object));
        _Unwind_SetGR(context, __builtin_eh_return_data_regno(1), 0);
        _Unwind_SetIP(context, d.lpad);
    }
    return d.code;
}
