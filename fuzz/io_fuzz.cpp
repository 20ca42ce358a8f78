// The provided read and write loops (read_to_end, read_to_string, read_exact, read_until,
// read_line, write_all, write_all_vectored, copy), the cursor writes, IoSlice::advance and the
// buffered streams, over streams scripted by the input (short transfers, early end of stream,
// Interrupted and other errors, a reader or writer that claims more than it was offered), each against a
// model of the outcome.
#include <deque>
#include <vector>

#include "fuzz_support.h"

using namespace kelp::prelude;
namespace io = kelp::std::io;
using io::ErrorKind;

namespace {

// The same kinds script both directions. A reader's Data step carries bytes, a writer's carries a
// limit in accept; Zero is used only in read scripts, as writers express it by accept = 0.
enum class Kind { Data, Zero, Interrupted, Fail, Lie };
struct Step {
    Kind kind;
    std::string data;        // Data: what to deliver, over as many calls as it takes
    ErrorKind error{};       // Fail
    size_t accept = 0;       // writers: bytes taken by this call
};
Step step(Kind k, std::string data = {}, ErrorKind e = {}, size_t accept = 0) { return Step{k, std::move(data), e, accept}; }

// Interrupted is not in the list: it has a Kind of its own, because the models skip it and go on
// where a Fail step ends the operation.
ErrorKind failure(uint8_t b) {
    static const ErrorKind kinds[] = {ErrorKind::NotFound, ErrorKind::BrokenPipe, ErrorKind::TimedOut,
                                      ErrorKind::Other, ErrorKind::InvalidData, ErrorKind::WouldBlock};
    return kinds[b % 6];
}

// Twelve of the sixteen values of t % 16 give data, so most scripts get somewhere before they end.
// Without allow_lies a 15 adds no step, and the script is shorter than n.
std::vector<Step> read_script(fuzz::Input& in, bool allow_lies) {
    std::vector<Step> steps;
    unsigned n = in.take<uint8_t>() % 12;
    for (unsigned i = 0; i < n; ++i) {
        uint8_t t = in.take<uint8_t>();
        switch (t % 16) {
            case 12: steps.push_back(step(Kind::Zero)); break;
            case 13: steps.push_back(step(Kind::Interrupted)); break;
            case 14: steps.push_back(step(Kind::Fail, "", failure(in.take<uint8_t>()))); break;
            case 15:
                if (allow_lies) steps.push_back(step(Kind::Lie));
                break;
            default: {
                size_t len = in.take<uint8_t>();
                // At most 255 * 97 = 24735 bytes, which is more than three of the 8192-byte pieces
                // that the copy model works with.
                if (t & 0x80) len *= 97;  // long runs cross the buffers' sizes
                std::string d(in.bytes(len));
                // Fills up to len when the input has fewer bytes left, so a short input can still
                // script long runs.
                for (size_t k = d.size(); k < len; ++k) d += static_cast<char>('a' + k % 26);
                // Delivering nothing is what an end of stream looks like.
                steps.push_back(d.empty() ? step(Kind::Zero) : step(Kind::Data, d));
            }
        }
    }
    return steps;
}

// With lies, a writer step may take everything offered and claim one byte more.
std::vector<Step> write_script(fuzz::Input& in, bool allow_lies = false) {
    std::vector<Step> steps;
    unsigned n = in.take<uint8_t>() % 10;
    for (unsigned i = 0; i < n; ++i) {
        uint8_t t = in.take<uint8_t>();
        // Without allow_lies a 13 falls through to the last branch, since 13 % 8 is 5, and becomes
        // an ordinary Data step.
        if (allow_lies && t % 16 == 13) steps.push_back(step(Kind::Lie));
        else if (t % 8 == 6) steps.push_back(step(Kind::Interrupted));
        else if (t % 8 == 7) steps.push_back(step(Kind::Fail, "", failure(t >> 3)));
        else steps.push_back(step(Kind::Data, "", {}, static_cast<size_t>(in.take<uint8_t>() % 40) * (t & 0x80 ? 300 : 1)));
    }
    return steps;
}

// Meant for Interrupted and Fail steps; in the other kinds s.error is just the default value.
io::Error error_of(const Step& s) { return io::Error(s.kind == Kind::Interrupted ? ErrorKind::Interrupted : s.error); }

// Plays a read script. One call serves at most one step, and once the script is used up every call
// answers Ok(0), the end of the stream.
class Reader : public io::Read {
public:
    Reader(std::vector<Step> s, bool nop) : steps_(s.begin(), s.end()), nop_(nop) {}
    io::Result<usize> read(std::span<u8> buf) override {
        if (steps_.empty()) return Ok(usize{0});
        Step& s = steps_.front();
        switch (s.kind) {
            case Kind::Data: {
                // A step longer than buf stays at the front with its remainder, so the caller's
                // buffer size decides how many calls it takes. The models can therefore join the
                // data without knowing how the loops size their reads.
                usize n = std::min(buf.size(), s.data.size());
                // memcpy must not be given a null pointer even for zero bytes, and an empty span
                // may hold one.
                if (n) std::memcpy(buf.data(), s.data.data(), n);
                s.data.erase(0, n);
                if (s.data.empty()) steps_.pop_front();
                return Ok(n);
            }
            // Claims one byte more than it was offered and writes nothing. The loops are expected
            // to panic on such a count instead of using it.
            case Kind::Lie: steps_.pop_front(); return Ok(buf.size() + 1);
            case Kind::Zero: steps_.pop_front(); return Ok(usize{0});
            default: {
                // Copied out before pop_front, which destroys the step that s refers to.
                io::Error e = error_of(s);
                steps_.pop_front();
                return Err(std::move(e));
            }
        }
    }
    // read() only writes to buf and never looks at its old contents, so it can work under either
    // initializer; nop_ lets the input run the loops with both.
    io::Initializer initializer() const override { return nop_ ? io::Initializer::nop() : io::Initializer::zeroing(); }

private:
    std::deque<Step> steps_;
    bool nop_;
};

// fill_buf hands out what is left of the current data step; a Zero step is one empty answer.
class BufReader : public io::BufRead {
public:
    explicit BufReader(std::vector<Step> s) : steps_(s.begin(), s.end()) {}
    // Built on fill_buf and consume, so that all three draw on the same script position. An error
    // from fill_buf is passed on before anything is copied.
    io::Result<usize> read(std::span<u8> buf) override {
        auto avail = KELP_TRY(fill_buf());
        usize n = std::min(buf.size(), avail.size());
        if (n) std::memcpy(buf.data(), avail.data(), n);
        consume(n);
        return Ok(n);
    }
    io::Result<std::span<const u8>> fill_buf() override {
        while (!steps_.empty() && steps_.front().kind == Kind::Data && steps_.front().data.empty()) steps_.pop_front();
        if (steps_.empty()) return Ok(std::span<const u8>());
        Step& s = steps_.front();
        // The span points into the step itself and holds only until consume(), whose erase moves
        // the remaining bytes.
        if (s.kind == Kind::Data) return Ok(std::span<const u8>(reinterpret_cast<const u8*>(s.data.data()), s.data.size()));
        // Kind and error are taken out before the pop invalidates s. Popping makes an empty answer
        // or an error appear once; the next call goes on with the step after it.
        Kind k = s.kind;
        io::Error e = error_of(s);
        steps_.pop_front();
        if (k == Kind::Zero) return Ok(std::span<const u8>());
        return Err(std::move(e));
    }
    void consume(usize n) override {
        // Needed after an empty answer, when the queue may be empty or have an error step in front
        // and the check below would fail for a harmless consume(0).
        if (n == 0) return;
        FUZZ_CHECK(!steps_.empty() && n <= steps_.front().data.size(), "consume(%zu) beyond what fill_buf gave", n);
        // An emptied step stays in the queue; the next fill_buf drops it, so that it is not
        // mistaken for an end of stream.
        steps_.front().data.erase(0, n);
    }

private:
    std::deque<Step> steps_;
};

// Each call takes what its step allows (gathering across slices) or fails; after the script,
// everything is taken.
class Writer : public io::Write {
public:
    explicit Writer(std::vector<Step> s) : steps_(s.begin(), s.end()) {}
    io::Result<usize> write(std::span<const u8> buf) override {
        // Both entry points share one implementation, so a script means the same whether a loop
        // writes plainly or vectored.
        io::IoSlice one(buf);
        return write_vectored(std::span<const io::IoSlice>(&one, 1));
    }
    io::Result<usize> write_vectored(std::span<const io::IoSlice> bufs) override {
        ++calls;
        size_t limit = SIZE_MAX;
        bool lie = false;
        if (!steps_.empty()) {
            Step s = steps_.front();
            // Every call uses up one step, even if it took less than the step allows. This differs
            // from Reader, where a data step lasts until it is empty, and write_model counts on
            // it.
            steps_.pop_front();
            if (s.kind == Kind::Lie) lie = true;
            else if (s.kind != Kind::Data) return Err(error_of(s));
            else limit = s.accept;
        }
        usize n = 0;
        for (const io::IoSlice& b : bufs) {
            // n never passes limit, so the subtraction cannot wrap. With slices of 3 and 5 bytes
            // and a limit of 4, the first gives 3 and the second 1.
            size_t take = std::min(b.len(), limit - n);
            out.append(reinterpret_cast<const char*>(b.as_slice().data()), take);
            n += take;
            if (n == limit) break;
        }
        // A lie leaves limit at SIZE_MAX, so all bytes really are stored before one more is
        // claimed.
        return Ok(lie ? n + 1 : n);
    }
    bool is_write_vectored() const override { return true; }
    // Uses no step, so an error from flushing a buffered stream can come only from writing out its
    // buffer.
    io::Result<Unit> flush() override { return Ok(); }

    std::string out;
    // Counts calls, including failed ones, so that write_ops can tell that an empty write did not
    // reach the writer.
    size_t calls = 0;

private:
    std::deque<Step> steps_;
};

// What a stream of steps yields to a loop reading to its end: the bytes, then the outcome.
struct Outcome {
    std::string bytes;
    std::optional<ErrorKind> error;  // none: ended normally
    // The operation is expected to panic. error stays empty then, so callers must look at lie as
    // well before they take the outcome for a success.
    bool lie = false;
};
// Works on whole steps, whatever the size of the reads. Bytes gathered before an error stay in the
// outcome, because the loops must keep them too; steps after the first end, error or lie do not
// count.
Outcome read_to_end_model(const std::vector<Step>& steps) {
    Outcome o;
    for (const Step& s : steps) {
        if (s.kind == Kind::Data) o.bytes += s.data;
        else if (s.kind == Kind::Interrupted) continue;
        else if (s.kind == Kind::Zero) return o;
        else if (s.kind == Kind::Lie) return o.lie = true, o;
        else return o.error = s.error, o;
    }
    return o;
}

// write_all of `data` against a writer script: what the sink holds and the outcome.
Outcome write_model(const std::vector<Step>& steps, std::string_view data) {
    Outcome o;
    size_t i = 0;
    // With no data left no step is looked at, so empty data succeeds even if the script starts
    // with an error.
    while (!data.empty()) {
        if (i < steps.size()) {
            const Step& s = steps[i++];
            if (s.kind == Kind::Interrupted) continue;
            if (s.kind == Kind::Fail) return o.error = s.error, o;
            // The bytes the lying call took are not added: the panic keeps the caller from
            // reaching its comparison with out.
            if (s.kind == Kind::Lie) return o.lie = true, o;
            if (s.accept == 0) return o.error = ErrorKind::WriteZero, o;
            // One step per round, as in Writer: 10 bytes against limits of 4 and 20 go out as 4
            // and 6.
            size_t n = std::min(s.accept, data.size());
            o.bytes += data.substr(0, n);
            data.remove_prefix(n);
        } else {
            // Past its script the Writer takes everything offered, so the rest goes out at once.
            o.bytes += data;
            data = {};
        }
    }
    return o;
}

// Compares success and error kind only. Byte counts, contents and panics are left to the caller,
// since they differ between operations.
template <class R>
void expect(const R& r, const Outcome& o, const char* what) {
    FUZZ_CHECK(r.is_ok() == !o.error, "%s: ok %d, model error %d", what, r.is_ok(), o.error ? static_cast<int>(*o.error) : -1);
    if (o.error) FUZZ_CHECK(r.error().kind() == *o.error, "%s: kind %d, model %d", what, static_cast<int>(r.error().kind()),
                            static_cast<int>(*o.error));
}

// Borrows the bytes; the view must not outlive the buffer or a change to it.
std::string_view sv(std::span<const u8> b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

void read_ops(fuzz::Input& in, uint8_t op) {
    bool nop = in.take<uint8_t>() & 1;
    std::string prefix(in.bytes(in.take<uint8_t>() % 40));
    // read_to_string (op 1) gets no lies, because its case runs outside panic_message and a panic
    // there would not be caught.
    std::vector<Step> steps = read_script(in, op != 1);
    // Used by the first two cases. read_exact and copy stop at other points and build their own
    // models.
    Outcome o = read_to_end_model(steps);
    Reader reader(steps, nop);
    switch (op) {
        case 0: {
            Vec<u8> v = Vec<u8>::from(std::span<const u8>(reinterpret_cast<const u8*>(prefix.data()), prefix.size()));
            auto msg = fuzz::panic_message([&] {
                auto r = reader.read_to_end(v);
                expect(r, o, "read_to_end");
                if (r.is_ok()) FUZZ_CHECK(r.value() == o.bytes.size(), "read_to_end count %zu, model %zu", r.value(), o.bytes.size());
                // Checked on errors too: what was in the vector must survive, and bytes read
                // before the error must remain appended.
                FUZZ_CHECK(sv(v.as_slice()) == prefix + o.bytes, "read_to_end left %zu bytes, model %zu", v.len(),
                           prefix.size() + o.bytes.size());
            });
            // On a lie the lambda must leave by this panic, so its own checks are not reached.
            // Without one, msg must be empty.
            FUZZ_CHECK(o.lie ? msg == "assertion failed: n <= buf.len()" : !msg, "read_to_end panic: %s",
                       msg ? msg->c_str() : "none");
            break;
        }
        case 1: {
            size_t valid = prefix.size();
            int len;
            fuzz::ref_utf8(prefix, valid, len);
            // The String below is made without a check, so the prefix is first cut to the length
            // that ref_utf8 leaves in valid.
            prefix.resize(valid);
            String s = String::from(str::from_utf8_unchecked(reinterpret_cast<const u8*>(prefix.data()), prefix.size()));
            auto r = reader.read_to_string(s);
            bool ok_text = fuzz::is_utf8(o.bytes);
            // A read error takes precedence over bad text, so InvalidData is expected only if the
            // stream itself ended normally.
            if (!ok_text && !o.error) o.error = ErrorKind::InvalidData;
            expect(r, o, "read_to_string");
            // Text is appended whole or not at all. Valid bytes read before an error stay, while
            // invalid ones are rolled back to the prefix, whatever the error was.
            FUZZ_CHECK(s.as_str().view() == (ok_text ? prefix + o.bytes : prefix), "read_to_string left the wrong text");
            if (r.is_ok()) FUZZ_CHECK(r.value() == o.bytes.size(), "read_to_string count");
            break;
        }
        case 2: {
            size_t m = in.take<uint16_t>() % 2000;
            std::vector<u8> buf(m, 0xAA);
            // The model: fill from the steps until full, an end or an error.
            Outcome want;
            bool lie = false;
            for (const Step& s : steps) {
                // Stops as soon as the buffer is full, so an error or a lie after the last needed
                // byte must go unnoticed. With m = 0 no step is used.
                if (want.bytes.size() >= m) break;
                if (s.kind == Kind::Data) want.bytes += s.data;
                else if (s.kind == Kind::Interrupted) continue;
                else if (s.kind == Kind::Lie) { lie = true; break; }
                else if (s.kind == Kind::Zero) break;
                else { want.error = s.error; break; }
            }
            // The last data step may hold more than was asked for; the reader keeps that surplus.
            if (want.bytes.size() > m) want.bytes.resize(m);
            // A short stream becomes an error only if nothing else stopped it: 4 bytes and then a
            // Zero step against m = 10 give UnexpectedEof, with those 4 bytes in place.
            if (!want.error && !lie && want.bytes.size() < m) want.error = ErrorKind::UnexpectedEof;
            auto msg = fuzz::panic_message([&] {
                auto r = reader.read_exact(buf);
                expect(r, want, "read_exact");
                // Only the filled part is compared; what the rest of buf holds after a failure is
                // left open.
                FUZZ_CHECK(sv(buf).substr(0, want.bytes.size()) == want.bytes, "read_exact filled the wrong bytes");
            });
            FUZZ_CHECK(lie == msg.has_value(), "read_exact with a lying reader: %s", msg ? msg->c_str() : "no panic");
            break;
        }
        default: {
            // No lies on this side, so a panic in copy can come only from the reader.
            std::vector<Step> wsteps = write_script(in);
            Writer writer(wsteps);
            // The copy loop reads at most 8192 bytes at a time and writes each piece with write_all.
            Outcome want;
            // Index of the next unused writer step. It carries over from piece to piece, as the
            // writer's script does not start again with each write_all.
            size_t wi = 0;
            std::vector<Step> ws = wsteps;
            bool lie = false;
            for (const Step& s : steps) {
                if (s.kind == Kind::Interrupted) continue;
                if (s.kind == Kind::Zero) break;
                if (s.kind == Kind::Lie) { lie = true; break; }
                if (s.kind == Kind::Fail) { want.error = s.error; break; }
                // Each data step is cut up by itself, because the Reader does not join steps in
                // one call: 20000 bytes make pieces of 8192, 8192 and 3616, and two short steps
                // make two pieces.
                for (size_t at = 0; at < s.data.size() && !want.error; at += 8192) {
                    std::string_view piece = std::string_view(s.data).substr(at, 8192);
                    std::vector<Step> rest(ws.begin() + static_cast<long>(std::min(wi, ws.size())), ws.end());
                    Outcome w = write_model(rest, piece);
                    want.bytes += w.bytes;
                    // How many writer steps that piece used.
                    size_t used = 0, left = piece.size();
                    // Replays write_model to count steps, which the outcome does not tell.
                    // Interrupted uses a step without lowering left, and a failing step counts as
                    // used. A piece of 100 against a limit of 30, Interrupted and a limit of 200
                    // leaves 70, 70 and 0, so three steps are used.
                    for (const Step& x : rest) {
                        if (left == 0) break;
                        ++used;
                        if (x.kind == Kind::Fail || (x.kind == Kind::Data && x.accept == 0)) break;
                        if (x.kind == Kind::Data) left -= std::min(left, x.accept);
                    }
                    wi += used;
                    want.error = w.error;
                }
                if (want.error) break;
            }
            auto msg = fuzz::panic_message([&] {
                auto r = io::copy(reader, writer);
                expect(r, want, "copy");
                if (r.is_ok()) FUZZ_CHECK(r.value() == want.bytes.size(), "copy count");
                // Holds after errors too: pieces written before the failure, and the part of the
                // failing piece that was accepted, must be in the sink.
                FUZZ_CHECK(writer.out == want.bytes, "copy wrote %zu bytes, model %zu", writer.out.size(), want.bytes.size());
            });
            FUZZ_CHECK(lie == msg.has_value(), "copy with a lying reader: %s", msg ? msg->c_str() : "no panic");
        }
    }
}

void write_ops(fuzz::Input& in, uint8_t op) {
    std::vector<Step> steps = write_script(in, true);
    Writer writer(steps);
    if (op == 4) {
        std::string data(in.bytes(in.take<uint16_t>() % 3000));
        Outcome o = write_model(steps, data);
        auto msg = fuzz::panic_message([&] {
            auto r = writer.write_all(std::span<const u8>(reinterpret_cast<const u8*>(data.data()), data.size()));
            expect(r, o, "write_all");
            FUZZ_CHECK(writer.out == o.bytes, "write_all wrote %zu bytes, model %zu", writer.out.size(), o.bytes.size());
        });
        // o.lie is set only if the loop gets as far as the lying step; a lie beyond the end of the
        // data must cause no panic.
        FUZZ_CHECK(o.lie == msg.has_value(), "write_all to a lying writer: %s", msg ? msg->c_str() : "no panic");
        return;
    }
    std::vector<std::string> parts(in.take<uint8_t>() % 8);
    std::string all;
    for (auto& p : parts) {
        // The factor of 0 or 1 makes many parts empty, so that empty slices turn up at the start,
        // between full ones and at the end.
        p = std::string(in.bytes(in.take<uint8_t>() % 50 * (in.take<uint8_t>() & 1)));
        all += p;
    }
    std::vector<io::IoSlice> slices;
    // The slices borrow from parts, which must stay unchanged until the write is done.
    for (auto& p : parts) slices.emplace_back(std::span<const u8>(reinterpret_cast<const u8*>(p.data()), p.size()));
    // The Writer gathers across slices, so a vectored write has the outcome of a plain write of
    // the joined bytes.
    Outcome o = write_model(steps, all);
    auto msg = fuzz::panic_message([&] {
        auto r = writer.write_all_vectored(slices);
        expect(r, o, "write_all_vectored");
        FUZZ_CHECK(writer.out == o.bytes, "write_all_vectored wrote %zu bytes, model %zu", writer.out.size(), o.bytes.size());
    });
    FUZZ_CHECK(o.lie == msg.has_value(), "write_all_vectored to a lying writer: %s", msg ? msg->c_str() : "no panic");
    // The claimed count is one more than all remaining slices hold, so it must be caught while
    // advancing past them.
    if (o.lie) FUZZ_CHECK(msg == "advancing io slices beyond their length", "write_all_vectored to a lying writer: %s", msg->c_str());
    // Slices that are all empty must be recognised beforehand: passing them on would bring back
    // Ok(0), which looks like a writer that accepts nothing.
    if (all.empty()) FUZZ_CHECK(writer.calls == 0, "write_all_vectored called the writer with nothing to write");
}

void read_until_ops(fuzz::Input& in, bool lines) {
    u8 delim = lines ? '\n' : in.take<uint8_t>();
    // No lies: the calls below are not wrapped in panic_message, and BufReader has no step of that
    // kind to play.
    std::vector<Step> steps = read_script(in, false);
    BufReader reader(steps);
    // The model keeps the stream as one list of pieces: bytes, empty answers and errors.
    std::deque<Step> model(steps.begin(), steps.end());
    // Each round works out what one call should yield and then makes that call on the same reader,
    // so model and reader must use up the script in step.
    for (int call = 0; call < 64; ++call) {
        Outcome want;
        for (;;) {
            while (!model.empty() && model.front().kind == Kind::Data && model.front().data.empty()) model.pop_front();
            if (model.empty()) break;
            Step& s = model.front();
            if (s.kind == Kind::Interrupted) { model.pop_front(); continue; }
            // Ends this call but not the script; bytes gathered so far are returned, and a later
            // call would go on with the next step.
            if (s.kind == Kind::Zero) { model.pop_front(); break; }
            if (s.kind == Kind::Fail) { want.error = s.error; model.pop_front(); break; }
            size_t hit = s.data.find(static_cast<char>(delim));
            // The delimiter belongs to the result: "ab\ncd" yields "ab\n" and leaves "cd" for the
            // next call. Without a hit the whole piece is taken and the search goes on in the next
            // one.
            size_t take = hit == std::string::npos ? s.data.size() : hit + 1;
            want.bytes += s.data.substr(0, take);
            s.data.erase(0, take);
            if (hit != std::string::npos) break;
        }
        if (!lines) {
            Vec<u8> v;
            auto r = reader.read_until(delim, v);
            expect(r, want, "read_until");
            // Checked before looking at r, since bytes read ahead of an error must have been
            // appended as well.
            FUZZ_CHECK(sv(v.as_slice()) == want.bytes, "read_until appended %zu bytes, model %zu", v.len(), want.bytes.size());
            if (r.is_ok()) {
                FUZZ_CHECK(r.value() == want.bytes.size(), "read_until count");
                if (r.value() == 0) break;
            }
        } else {
            // Starts with text of its own, to show that read_line appends and that a rollback
            // stops at what was there before.
            String s = String::from("> ");
            auto r = reader.read_line(s);
            bool text = fuzz::is_utf8(want.bytes);
            Outcome shown = want;
            // An error from the stream wins over bad text, as in read_to_string.
            if (!text && !want.error) shown.error = ErrorKind::InvalidData;
            expect(r, shown, "read_line");
            FUZZ_CHECK(s.as_str().view() == (text ? "> " + want.bytes : std::string("> ")), "read_line left the wrong text");
            if (r.is_ok() && r.value() == 0) break;
        }
        if (model.empty() && want.bytes.empty() && !want.error) break;
    }
}

void cursor_ops(fuzz::Input& in) {
    std::string init(in.bytes(in.take<uint8_t>() % 32));
    // Up to 47 while init has at most 31 bytes, so a cursor often starts beyond the end.
    u64 pos = in.take<uint8_t>() % 48;
    std::string model = init;
    Vec<u8> v = Vec<u8>::from(std::span<const u8>(reinterpret_cast<const u8*>(init.data()), init.size()));
    // Works on v by reference, so the vector can be compared after every write.
    io::Cursor<Vec<u8>&> cursor(v);
    cursor.set_position(pos);
    unsigned writes = in.take<uint8_t>() % 4;
    for (unsigned i = 0; i < writes; ++i) {
        std::string b(in.bytes(in.take<uint8_t>() % 24));
        // A position beyond the end is first reached with zero bytes, even if b is empty. It also
        // keeps pos within the string, as replace requires.
        if (model.size() < pos) model.resize(pos, '\0');
        // Overwrites what is there and appends the rest: at position 8 of 10 bytes, 4 new bytes
        // replace 2 and the size becomes 12.
        model.replace(pos, std::min(b.size(), model.size() - pos), b);
        pos += b.size();
        auto r = cursor.write(std::span<const u8>(reinterpret_cast<const u8*>(b.data()), b.size()));
        FUZZ_CHECK(r.is_ok() && r.value() == b.size() && cursor.position() == pos, "cursor write count or position");
        FUZZ_CHECK(sv(v.as_slice()) == model, "cursor write left %zu bytes, model %zu", v.len(), model.size());
    }
}

void advance_ops(fuzz::Input& in) {
    std::vector<std::string> parts(in.take<uint8_t>() % 6);
    for (auto& p : parts) p = std::string(in.bytes(in.take<uint8_t>() % 8));
    std::vector<io::IoSlice> slices;
    for (auto& p : parts) slices.emplace_back(std::span<const u8>(reinterpret_cast<const u8*>(p.data()), p.size()));
    size_t total = 0;
    for (auto& p : parts) total += p.size();
    // Ranges from 0 to total + 2, so overshooting comes up even when there are no slices.
    usize n = in.take<uint8_t>() % (total + 3);
    if (n > total) {
        // More than the slices hold: going on would skip bytes a writer never took.
        auto msg = fuzz::panic_message([&] { (void)io::IoSlice::advance(std::span<io::IoSlice>(slices), n); });
        FUZZ_CHECK(msg == "advancing io slices beyond their length", "advance beyond the slices: %s", msg ? msg->c_str() : "no panic");
        return;
    }
    // Slices that end at or before n go, with the empty ones right after them; the next one
    // loses what is left of n.
    size_t drop = 0, acc = 0;
    while (drop < parts.size() && acc + parts[drop].size() <= n) acc += parts[drop++].size();
    std::string want;
    // Only the first kept slice is cut. Parts of 3, 0 and 4 bytes with n = 5: the first two are
    // dropped with acc = 3, and the third loses 5 - 3 = 2 bytes.
    for (size_t i = drop; i < parts.size(); ++i) want += i == drop ? parts[i].substr(n - acc) : parts[i];
    auto rest = io::IoSlice::advance(std::span<io::IoSlice>(slices), n);
    FUZZ_CHECK(rest.size() == parts.size() - drop, "advance kept %zu slices, model %zu", rest.size(), parts.size() - drop);
    std::string got;
    for (const io::IoSlice& s : rest) got += sv(s.as_slice());
    FUZZ_CHECK(got == want, "advance left the wrong bytes");
    if (!rest.empty()) {
        // Advancing a single slice has its own limit and message, apart from those for a list of
        // slices.
        usize beyond = rest[0].len() + 1;
        auto msg = fuzz::panic_message([&] { rest[0].advance(beyond); });
        FUZZ_CHECK(msg == "advancing IoSlice beyond its length", "advance beyond a slice: %s", msg ? msg->c_str() : "no panic");
    }
}

// A BufReader under any mix of reads hands out every byte of the stream once and in order,
// whatever its capacity and wherever the errors fall.
void bufreader_ops(fuzz::Input& in) {
    std::vector<Step> steps;
    for (Step& s : read_script(in, false))
        if (s.kind != Kind::Zero) steps.push_back(std::move(s));  // one end of stream, at the end
    bool errors = false;
    std::string stream;
    for (const Step& s : steps) {
        stream += s.data;
        // Interrupted is not counted, because read_exact retries it and can still be checked.
        errors = errors || s.kind == Kind::Fail;
    }
    Reader inner(steps, in.take<uint8_t>() & 1);
    // Capacities of 1 to 48 force many refills and reads larger than the buffer; the default size
    // covers the usual case.
    usize cap = in.take<uint8_t>() & 1 ? 1 + in.take<uint8_t>() % 48 : io::DEFAULT_BUF_SIZE;
    io::BufReader<Reader&> r(cap, inner);
    std::string got;
    for (int ops = 0; ops < 400; ++ops) {
        uint8_t op = in.take<uint8_t>();
        size_t k = 1 + in.take<uint8_t>() % 64;
        bool end = false;
        switch (op % 5) {
            case 0: {
                // k is at least 1, so a count of 0 means the end of the stream and not an empty
                // buffer.
                std::vector<u8> b(k);
                auto n = r.read(b);
                if (n.is_ok()) {
                    got.append(reinterpret_cast<const char*>(b.data()), n.value());
                    end = n.value() == 0;
                }
                break;
            }
            case 1: {
                auto avail = r.fill_buf();
                if (!avail.is_ok()) break;
                size_t take = std::min(avail.value().size(), k);
                // Copied before consume, after which the borrowed span may no longer be used.
                got += sv(avail.value().first(take));
                end = avail.value().empty();
                r.consume(take);
                FUZZ_CHECK(r.capacity() == cap, "capacity changed to %zu", r.capacity());
                break;
            }
            case 2: {
                Vec<u8> v;
                auto n = r.read_until(static_cast<u8>(op >> 3), v);
                got += sv(v.as_slice());  // kept on an error too
                end = n.is_ok() && n.value() == 0;
                break;
            }
            case 3: {
                // Without errors in the stream, a failed read_exact means the end was reached.
                if (errors) break;
                std::vector<u8> b(k);
                auto rr = r.read_exact(b);
                if (rr.is_ok()) got += sv(b);
                else {
                    FUZZ_CHECK(rr.error().kind() == ErrorKind::UnexpectedEof, "read_exact kind %d",
                               static_cast<int>(rr.error().kind()));
                    // Giving up is right only if fewer than k bytes were left.
                    FUZZ_CHECK(stream.size() - got.size() < k, "read_exact gave up with %zu bytes left",
                               stream.size() - got.size());
                    return;  // how much it took before giving up is not defined
                }
                break;
            }
            default: {
                Vec<u8> v;
                auto n = r.read_to_end(v);
                got += sv(v.as_slice());
                // After an error the bytes read so far count and the loop goes on, as the error
                // step is used up and the data behind it is still to come.
                end = n.is_ok();
            }
        }
        // Checked after every operation, so that a repeated, skipped or altered byte shows up
        // close to the call that caused it.
        FUZZ_CHECK(stream.compare(0, got.size(), got) == 0 && got.size() <= stream.size(),
                   "BufReader handed out bytes not in the stream (after %zu)", got.size());
        if (end) break;
    }
    if (got.size() < stream.size()) return;  // the input ran out of operations first
    FUZZ_CHECK(got == stream, "BufReader lost bytes: %zu of %zu", got.size(), stream.size());
}

// What a BufWriter or LineWriter reports as taken reaches the inner writer in order, nothing
// else does, and after a successful flush all of it has.
template <class Buffered>
void bufwriter_ops(fuzz::Input& in, usize cap) {
    // Declared outside the block so that it outlives w and its output can still be compared once w
    // is gone.
    Writer inner(write_script(in));
    std::string taken;
    {
        Buffered w(cap, inner);
        for (int ops = 0; ops < 64 && in.left() > 0; ++ops) {
            uint8_t op = in.take<uint8_t>();
            // Up to 254 bytes against a capacity of at most 64, so writes both fit the buffer and
            // exceed it.
            std::string data(in.bytes(in.take<uint8_t>() % (op & 0x80 ? 255 : 24)));
            // Gives LineWriter line ends to act on; BufWriter gets the same data.
            if (op & 0x40) data += '\n';
            std::span<const u8> b(reinterpret_cast<const u8*>(data.data()), data.size());
            switch (op % 4) {
                case 0: {
                    auto n = w.write(b);
                    // A failed write adds nothing to taken, so it must not have kept or passed on
                    // any part of b. The checks on inner.out rely on this.
                    if (n.is_ok()) {
                        FUZZ_CHECK(n.value() <= b.size(), "write took %zu of %zu", n.value(), b.size());
                        taken += data.substr(0, n.value());
                    }
                    break;
                }
                case 1: {
                    auto rr = w.write_all(b);
                    if (!rr.is_ok()) return;  // how much it took is not defined
                    taken += data;
                    break;
                }
                case 2: {
                    // Two halves of the same data, 2 and 3 bytes for a length of 5, so that an
                    // accepted count can end within either slice.
                    io::IoSlice parts[2] = {io::IoSlice(b.first(b.size() / 2)), io::IoSlice(b.subspan(b.size() / 2))};
                    auto n = w.write_vectored(parts);
                    if (n.is_ok()) {
                        FUZZ_CHECK(n.value() <= b.size(), "write_vectored took %zu of %zu", n.value(), b.size());
                        taken += data.substr(0, n.value());
                    }
                    break;
                }
                default: {
                    auto f = w.flush();
                    // A failed flush is allowed; whatever it did not write must stay buffered for
                    // a later one.
                    if (f.is_ok()) FUZZ_CHECK(inner.out == taken, "after flush: %zu bytes out, %zu taken", inner.out.size(), taken.size());
                }
            }
            // Bytes may still wait in the buffer, so the output only has to be a beginning of
            // taken; the two are equal only after a flush.
            FUZZ_CHECK(taken.compare(0, inner.out.size(), inner.out) == 0 && inner.out.size() <= taken.size(),
                       "the inner writer got bytes that were not taken (%zu out, %zu taken)", inner.out.size(), taken.size());
        }
        // The script runs out, so flushing succeeds in the end.
        for (int i = 0; i < 16 && !w.flush().is_ok(); ++i) {
        }
        // The script has at most nine steps and a failing flush uses at least one, so sixteen
        // tries are enough to get past all of them.
        FUZZ_CHECK(inner.out == taken, "after the last flush: %zu bytes out, %zu taken", inner.out.size(), taken.size());
    }
    // Everything was flushed before, so the destructor has nothing left and must not write any
    // byte a second time.
    FUZZ_CHECK(inner.out == taken, "dropping the writer changed the output");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    uint8_t op = in.take<uint8_t>() % 13;
    if (op < 4) read_ops(in, op);
    else if (op < 6) write_ops(in, op);
    else if (op < 8) read_until_ops(in, op == 7);
    else if (op == 8) cursor_ops(in);
    else if (op == 9) advance_ops(in);
    else if (op == 10) bufreader_ops(in);
    else {
        // Never 0, and small enough for the short writes above to fill the buffer.
        usize cap = 1 + in.take<uint8_t>() % 64;
        if (op == 11) bufwriter_ops<io::BufWriter<Writer&>>(in, cap);
        else bufwriter_ops<io::LineWriter<Writer&>>(in, cap);
    }
    return 0;
}
