/*
 * Writes structured debug output piece by piece straight into the formatter's sink, so text sent
 * before an error stays there. A builder points at the formatter and carries a running result: its
 * constructor writes the name or opening bracket, the field, key and value calls add separators
 * and values, and `finish` closes the text and hands back the result. In the alternate form a
 * value is written through a child formatter whose sink is a `PadAdapter`; nested builders stack
 * these adapters, each adding four spaces. The formatter must outlive its builder, and the closing
 * bracket appears only if a finishing method is called.
 */
#include "core/src/fmt/builders.h"

#include <cstring>

#include "core/src/panicking/panicking.h"

namespace kelp::core::fmt {

DebugStruct Formatter::debug_struct(::kelp::str name) { return DebugStruct(*this, name); }
DebugTuple Formatter::debug_tuple(::kelp::str name) { return DebugTuple(*this, name); }
DebugList Formatter::debug_list() { return DebugList(*this); }
DebugSet Formatter::debug_set() { return DebugSet(*this); }
DebugMap Formatter::debug_map() { return DebugMap(*this); }

// Indents lazily, just before the first byte of a line and not right after a newline, so a closing
// bracket written later to the outer sink is not indented. From a line start, "a\nb" goes out as
// four spaces, "a\n", four spaces, "b". Empty text writes nothing and leaves the state alone.
Result PadAdapter::write_str(::kelp::str text) {
    const char* p = text.data();
    usize rest = text.len();
    while (rest > 0) {
        if (state_->at_line_start) KELP_TRY(buf_->write_str("    "));
        const void* nl = ::std::memchr(p, '\n', rest);
        // The + 1 keeps the newline in its own piece: "ab\ncd" gives a piece of 3 and then one of
        // 2.
        usize piece = nl ? static_cast<usize>(static_cast<const char*>(nl) - p) + 1 : rest;
        state_->at_line_start = nl != nullptr;
        KELP_TRY(buf_->write_str(::kelp::str::from_utf8_unchecked(p, piece)));
        p += piece;
        rest -= piece;
    }
    return Ok();
}

// Shares the line state with `write_str`, so both can be mixed within one line.
Result PadAdapter::write_char(char32_t c) {
    if (state_->at_line_start) KELP_TRY(buf_->write_str("    "));
    state_->at_line_start = c == U'\n';
    return buf_->write_char(c);
}

namespace {
// Writes the value then `suffix` through a fresh indenting adapter over the formatter's sink, with
// the formatter's options, so that every line of the value is indented one level.
Result write_indented(Formatter& f, PadAdapterState& state, detail::DebugValue value, ::kelp::str suffix) {
    // The state belongs to the caller because a map passes the same one for a key and its value,
    // which share a line. The adapter and child live only for this call, so the value's function
    // must not keep the formatter.
    PadAdapter writer(f.buf(), state);
    Formatter child = f.wrap_buf(writer);
    KELP_TRY(value(child));
    return child.write_str(suffix);
}
}  // namespace

DebugStruct::DebugStruct(Formatter& f, ::kelp::str name) : fmt_(&f), result_(f.write_str(name)) {}

DebugStruct& DebugStruct::field_dyn(::kelp::str name, detail::DebugValue value) {
    if (result_.is_ok()) {
        // The lambda gives KELP_TRY a function to leave, so an early error lands in `result_` and
        // the caller still gets the builder back. Two fields give " { a: 1" and then ", b: 2".
        result_ = [&]() -> Result {
            if (fmt_->alternate()) {
                // Goes to the outer sink, before the adapter exists, so the brace stays on the
                // line of the name.
                if (!any_fields_) KELP_TRY(fmt_->write_str(" {\n"));
                // A fresh state per field is right because the previous field ended with ",\n",
                // which leaves the sink at a line start.
                PadAdapterState state;
                PadAdapter writer(fmt_->buf(), state);
                Formatter child = fmt_->wrap_buf(writer);
                KELP_TRY(child.write_str(name));
                KELP_TRY(child.write_str(": "));
                KELP_TRY(value(child));
                return child.write_str(",\n");
            }
            KELP_TRY(fmt_->write_str(any_fields_ ? ::kelp::str(", ") : ::kelp::str(" { ")));
            KELP_TRY(fmt_->write_str(name));
            KELP_TRY(fmt_->write_str(": "));
            return value(*fmt_);
        }();
    }
    // Set even after a failure; `finish` also checks `result_`, so no brace follows an error.
    any_fields_ = true;
    return *this;
}

Result DebugStruct::finish() {
    if (any_fields_ && result_.is_ok()) result_ = fmt_->write_str(fmt_->alternate() ? ::kelp::str("}") : ::kelp::str(" }"));
    return result_;
}

// Writes braces even without fields, unlike `finish`: "Name { .. }", or "Name { a: 1, .. }" after
// one field.
Result DebugStruct::finish_non_exhaustive() {
    if (result_.is_ok()) {
        result_ = [&]() -> Result {
            if (fmt_->alternate()) {
                if (!any_fields_) KELP_TRY(fmt_->write_str(" {\n"));
                PadAdapterState state;
                PadAdapter writer(fmt_->buf(), state);
                // Only the ".." line passes through the adapter; the brace after it goes to the
                // outer sink and lines up with the start of the enclosing level.
                KELP_TRY(writer.write_str("..\n"));
                return fmt_->write_str("}");
            }
            return fmt_->write_str(any_fields_ ? ::kelp::str(", .. }") : ::kelp::str(" { .. }"));
        }();
    }
    return result_;
}

DebugTuple::DebugTuple(Formatter& f, ::kelp::str name)
    : fmt_(&f), result_(f.write_str(name)), nameless_(name.is_empty()) {}

DebugTuple& DebugTuple::field_dyn(detail::DebugValue value) {
    if (result_.is_ok()) {
        result_ = [&]() -> Result {
            if (fmt_->alternate()) {
                if (field_count_ == 0) KELP_TRY(fmt_->write_str("(\n"));
                PadAdapterState state;
                return write_indented(*fmt_, state, value, ",\n");
            }
            KELP_TRY(fmt_->write_str(field_count_ == 0 ? ::kelp::str("(") : ::kelp::str(", ")));
            return value(*fmt_);
        }();
    }
    // A count and not a flag, because `finish` must tell exactly one field from several.
    ++field_count_;
    return *this;
}

Result DebugTuple::finish() {
    // Without fields no parenthesis was opened, so the name stands alone.
    if (field_count_ > 0 && result_.is_ok()) {
        result_ = [&]() -> Result {
            // "(x,)" tells a one-element tuple from a parenthesised value.
            if (field_count_ == 1 && nameless_ && !fmt_->alternate()) KELP_TRY(fmt_->write_str(","));
            return fmt_->write_str(")");
        }();
    }
    return result_;
}

// The bracket is already out, so the first alternate entry adds just a newline: "[", "\n", then "
// 1,\n", and `finish` adds "]". With no entries the brackets stay together as "[]".
void detail::DebugInner::entry(DebugValue value) {
    if (result.is_ok()) {
        result = [&]() -> Result {
            if (fmt->alternate()) {
                if (!any_fields) KELP_TRY(fmt->write_str("\n"));
                PadAdapterState state;
                return write_indented(*fmt, state, value, ",\n");
            }
            if (any_fields) KELP_TRY(fmt->write_str(", "));
            return value(*fmt);
        }();
    }
    any_fields = true;
}

DebugList::DebugList(Formatter& f) : inner_{&f, f.write_str("[")} {}

Result DebugList::finish() {
    if (inner_.result.is_ok()) inner_.result = inner_.fmt->write_str("]");
    return inner_.result;
}

DebugSet::DebugSet(Formatter& f) : inner_{&f, f.write_str("{")} {}

Result DebugSet::finish() {
    if (inner_.result.is_ok()) inner_.result = inner_.fmt->write_str("}");
    return inner_.result;
}

DebugMap::DebugMap(Formatter& f) : fmt_(&f), result_(f.write_str("{")) {}

DebugMap& DebugMap::key_dyn(detail::DebugValue k) {
    if (result_.is_ok()) {
        if (key_pending_) core::panicking::panic("attempted to begin a new map entry without completing the previous one");
        result_ = [&]() -> Result {
            if (fmt_->alternate()) {
                if (!any_fields_) KELP_TRY(fmt_->write_str("\n"));
                // The state is a member because it must outlive the adapter made for the key. Each
                // key resets it to a line start, since the previous value ended with ",\n".
                state_ = PadAdapterState{};
                return write_indented(*fmt_, state_, k, ": ");
            }
            if (any_fields_) KELP_TRY(fmt_->write_str(", "));
            KELP_TRY(k(*fmt_));
            return fmt_->write_str(": ");
        }();
        // Set only once the key and its ": " are out; after an error the order checks are skipped
        // anyway.
        if (result_.is_ok()) key_pending_ = true;
    }
    return *this;
}

DebugMap& DebugMap::value_dyn(detail::DebugValue v) {
    if (result_.is_ok()) {
        if (!key_pending_) core::panicking::panic("attempted to format a map value before its key");
        result_ = [&]() -> Result {
            // The key left `state_` in mid-line, so the value continues after ": " without a new
            // indent, while its later lines are indented.
            if (fmt_->alternate()) return write_indented(*fmt_, state_, v, ",\n");
            return v(*fmt_);
        }();
        if (result_.is_ok()) key_pending_ = false;
    }
    // Set by the value and not by the key, so the separator before a key depends on earlier
    // entries alone.
    any_fields_ = true;
    return *this;
}

Result DebugMap::finish() {
    if (result_.is_ok()) {
        if (key_pending_) core::panicking::panic("attempted to finish a map with a partial entry");
        result_ = fmt_->write_str("}");
    }
    return result_;
}

}  // namespace kelp::core::fmt
