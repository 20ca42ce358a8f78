/*
 * Cuts a path into components lazily by narrowing one byte view, a pointer and a length, from the
 * front in next_slow and from the back in next_back. Two states record how far each end has come
 * through prefix, start and body, and the walk is over once the front state passes the back one.
 * Queries such as parent, strip_prefix and the comparisons walk these views, and as_path turns
 * what is left into a path over the same bytes. PathBuf edits first copy an argument that points
 * into their own buffer, then use those queries to find where to cut before appending.
 */
#include "std/src/path/path.h"

#include <cstring>

#include "core/src/fmt/builders.h"
#include "std/src/sys/unix/fs.h"

namespace kelp::std::path {

namespace {

using State = detail::State;

OsStr bytes_of(const u8* p, usize n) { return OsStr::from_bytes({p, n}); }

bool is_dot(const u8* p, usize n) { return n == 1 && p[0] == '.'; }

// One piece between separators: ".." is the parent, "" and "." are dropped (no prefix here is
// verbatim, the only case where "." would stay).
Option<Component> parse_single_component(const u8* p, usize n) {
    if (n == 0 || is_dot(p, n)) return None;
    if (n == 2 && p[0] == '.' && p[1] == '.') return Component::parent_dir();
    return Component::normal(bytes_of(p, n));
}

const u8* find_sep(const u8* p, usize n) {
    // An empty view may have a null pointer, which memchr does not accept even for zero bytes, so
    // the length is tested first.
    return n ? static_cast<const u8*>(::std::memchr(p, '/', n)) : nullptr;
}

const u8* rfind_sep(const u8* p, usize n) {
    return n ? static_cast<const u8*>(::memrchr(p, '/', n)) : nullptr;
}

}  // namespace

// Meaningful only while ptr_ is still at the start of the path, so callers must know that the
// front has not entered the body. With a root the answer is no: the "." in "/./a" is an ordinary
// dropped piece.
bool Components::include_cur_dir() const {
    if (has_root()) return false;
    // A leading "." survives only as the first component: "." alone or "./...".
    return len_ >= 1 && ptr_[0] == '.' && (len_ == 1 || ptr_[1] == '/');
}

// Bytes at the start of the view that belong to the root or a leading "." and that the back must
// not parse as body: 1 for "/a" and "./a", 0 for "a". It becomes 0 once the front has passed
// StartDir, as those bytes are then consumed.
usize Components::len_before_body() const {
    usize root = front_ <= State::StartDir && has_physical_root_ ? 1 : 0;
    usize cur_dir = front_ <= State::StartDir && include_cur_dir() ? 1 : 0;
    return root + cur_dir;
}

// `size` counts the piece and the separator after it, and is set even when the piece is dropped,
// so the caller must skip it either way. For "a//b" it is 2, leaving "/b"; the next call gives
// none with size 1.
Option<Component> Components::parse_next_component(usize& size) const {
    const u8* sep = find_sep(ptr_, len_);
    usize n = sep ? static_cast<usize>(sep - ptr_) : len_;
    size = sep ? n + 1 : n;
    return parse_single_component(ptr_, n);
}

// Here `size` covers the piece and the separator before it: "a/b" gives "b" with size 2, leaving
// "a". For "a/b/" the last piece is empty, so the result is none with size 1.
Option<Component> Components::parse_next_component_back(usize& size) const {
    usize start = len_before_body();
    const u8* body = ptr_ + start;
    usize body_len = len_ - start;
    const u8* sep = rfind_sep(body, body_len);
    const u8* comp = sep ? sep + 1 : body;
    usize n = static_cast<usize>(body + body_len - comp);
    size = sep ? n + 1 : n;
    return parse_single_component(comp, n);
}

// Handles the start of the path and its exhaustion, which the inline next() leaves to it. Each
// turn either advances the state or consumes at least one byte, so the loop ends.
Option<Component> Components::next_slow() {
    while (!finished()) {
        switch (front_) {
            case State::Prefix: front_ = State::StartDir; break;
            case State::StartDir:
                front_ = State::Body;
                if (has_physical_root_) {
                    // Only the first '/' is the root. In "//a" the second one stays in the view
                    // and is dropped in the body as an empty piece.
                    ++ptr_;
                    --len_;
                    return Component::root_dir();
                }
                if (include_cur_dir()) {
                    // Takes the '.' alone; a '/' after it is later skipped as an empty piece.
                    ++ptr_;
                    --len_;
                    return Component::cur_dir();
                }
                break;
            case State::Body:
                if (len_ != 0) {
                    usize size;
                    Option<Component> c = parse_next_component(size);
                    ptr_ += size;
                    len_ -= size;
                    if (c.is_some()) return c;
                } else {
                    front_ = State::Done;
                }
                break;
            case State::Done: return None;
        }
    }
    return None;
}

// Mirrors next_slow but shortens len_ only, leaving ptr_ where it is. Since the pointer never
// moves here, what remains is still a leading part of the view.
Option<Component> Components::next_back() {
    while (!finished()) {
        switch (back_) {
            case State::Body:
                // Stops short of the root or leading "." so that the StartDir state can report it.
                // For "/a", taking "a" leaves length 1, which equals len_before_body().
                if (len_ > len_before_body()) {
                    usize size;
                    Option<Component> c = parse_next_component_back(size);
                    len_ -= size;
                    if (c.is_some()) return c;
                } else {
                    // If the front is already in the body, this puts back_ below front_ and
                    // finished() ends the loop, so a root handed out by next() is not reported
                    // again.
                    back_ = State::StartDir;
                }
                break;
            case State::StartDir:
                back_ = State::Prefix;
                if (has_physical_root_) {
                    --len_;
                    return Component::root_dir();
                }
                if (include_cur_dir()) {
                    --len_;
                    return Component::cur_dir();
                }
                break;
            case State::Prefix: back_ = State::Done; return None;
            case State::Done: return None;
        }
    }
    return None;
}

// Trims a copy, so the iterator itself keeps its position.
Path Components::as_path() const {
    Components c = *this;
    // Before the body, a leading '/' or "." is still a component to come and has to stay. In the
    // body, "a//b" with "a" taken has "/b" left, which becomes "b".
    if (c.front_ == State::Body) {
        // Leading separators and dropped "." pieces are not part of what remains.
        while (c.len_ != 0) {
            usize size;
            if (c.parse_next_component(size).is_some()) break;
            c.ptr_ += size;
            c.len_ -= size;
        }
    }
    if (c.back_ == State::Body) {
        // The bound protects the root: "/a" without its name stays "/" and does not shrink to the
        // empty path.
        while (c.len_ > c.len_before_body()) {
            usize size;
            if (c.parse_next_component_back(size).is_some()) break;
            c.len_ -= size;
        }
    }
    return c.bytes_path();
}

// The shortcut needs equal front states because the same bytes can mean different things: "./a"
// starts with a component "." at the start, but that piece is dropped inside the body.
bool operator==(const Components& a, const Components& b) {
    // Equal remaining bytes in the same states give equal components without walking them.
    if (a.len_ == b.len_ && a.front_ == b.front_ && a.back_ == State::Body && b.back_ == State::Body &&
        a.has_physical_root_ == b.has_physical_root_ && (a.len_ == 0 || ::std::memcmp(a.ptr_, b.ptr_, a.len_) == 0))
        return true;
    // Walks from the back, so two paths that share a long leading directory but differ in their
    // names are told apart at the first step.
    Components x = a, y = b;
    for (;;) {
        Option<Component> cx = x.next_back(), cy = y.next_back();
        if (cx.is_none() || cy.is_none()) return cx.is_none() && cy.is_none();
        if (!(*cx == *cy)) return false;
    }
}

namespace {

// The path's components advanced past those of `other`, when they lead it (from the back: end
// it).
template <bool from_back>
Option<Components> iter_after(Components iter, Components other) {
    auto step = [](Components& c) { return from_back ? c.next_back() : c.next(); };
    for (;;) {
        // Steps a copy, because the end of `other` shows only after one more component has been
        // taken from the path. Returning the unstepped `iter` keeps that component: "/a/b" after
        // "/a" still has "b".
        Components iter_next = iter;
        Option<Component> x = step(iter_next);
        Option<Component> y = step(other);
        // Tested before `x`, so when both run out together the result is an empty remainder and
        // not a failure.
        if (y.is_none()) return iter;
        if (x.is_none() || !(*x == *y)) return None;
        iter = iter_next;
    }
}

// The file name split at its last '.': (before, after). ".." and names whose only '.' is the
// first byte are all stem.
void rsplit_file_at_dot(OsStr file, Option<OsStr>& before, Option<OsStr>& after) {
    ::std::span<const u8> b = file.as_bytes();
    if (b.size() == 2 && b[0] == '.' && b[1] == '.') {
        before = file;
        after = None;
        return;
    }
    const u8* dot = b.empty() ? nullptr : static_cast<const u8*>(::memrchr(b.data(), '.', b.size()));
    // A name without a dot goes into `after` with `before` none. file_stem falls back to `after`,
    // while extension takes a missing `before` to mean that there is no extension.
    if (dot == nullptr) {
        before = None;
        after = file;
        return;
    }
    usize at = static_cast<usize>(dot - b.data());
    if (at == 0) {
        before = file;
        after = None;
        return;
    }
    // "a.tar.gz" splits into "a.tar" and "gz"; "a." gives "a" and an empty but present extension.
    before = bytes_of(b.data(), at);
    after = bytes_of(dot + 1, b.size() - at - 1);
}

}  // namespace

// Trailing separators and "." pieces do not count as the last component: the parent of "a/b/" is
// "a", and that of "a/." is the empty path.
Option<Path> Path::parent() const {
    Components comps = components();
    Option<Component> last = comps.next_back();
    if (last.is_none()) return None;
    switch (last->kind()) {
        case Component::Kind::Normal:
        case Component::Kind::CurDir:
        case Component::Kind::ParentDir: return comps.as_path();
        default: return None;
    }
}

Option<OsStr> Path::file_name() const {
    Option<Component> last = components().next_back();
    if (last.is_none()) return None;
    return last->as_normal();
}

Option<OsStr> Path::file_stem() const {
    Option<OsStr> name = file_name();
    if (name.is_none()) return None;
    Option<OsStr> before, after;
    rsplit_file_at_dot(*name, before, after);
    return before.is_some() ? before : after;
}

Option<OsStr> Path::extension() const {
    Option<OsStr> name = file_name();
    if (name.is_none()) return None;
    Option<OsStr> before, after;
    rsplit_file_at_dot(*name, before, after);
    if (before.is_none()) return None;
    return after;
}

// Whole components must match, so "/ab" does not start with "/a".
bool Path::starts_with(Path base) const { return iter_after<false>(components(), base.components()).is_some(); }

// The root counts as a component, so "/a/b" ends with "b" but not with "/b".
bool Path::ends_with(Path child) const { return iter_after<true>(components(), child.components()).is_some(); }

// The result views this path's bytes. "/a/b" without "/a" is "b", and a path without itself is the
// empty path.
Result<Path, StripPrefixError> Path::strip_prefix(Path base) const {
    Option<Components> rest = iter_after<false>(components(), base.components());
    if (rest.is_none()) return Err(StripPrefixError{});
    return Ok(rest->as_path());
}

PathBuf Path::join(Path p) const {
    PathBuf buf = to_path_buf();
    buf.push(p);
    return buf;
}

PathBuf Path::with_file_name(OsStr name) const {
    PathBuf buf = to_path_buf();
    buf.set_file_name(name);
    return buf;
}

PathBuf Path::with_extension(OsStr ext) const {
    PathBuf buf = to_path_buf();
    buf.set_extension(ext);
    return buf;
}

bool Path::is_file() const { return sys::unix::fs::stat_file_type(*this) == sys::unix::fs::FileType::Regular; }

bool Path::is_dir() const { return sys::unix::fs::stat_file_type(*this) == sys::unix::fs::FileType::Directory; }

bool Path::exists() const { return sys::unix::fs::stat_file_type(*this) != sys::unix::fs::FileType::Missing; }

bool operator==(Path a, Path b) {
    if (a.inner_ == b.inner_) return true;
    return a.components() == b.components();
}

::std::strong_ordering operator<=>(Path a, Path b) {
    if (a.inner_ == b.inner_) return ::std::strong_ordering::equal;
    Components x = a.components(), y = b.components();
    for (;;) {
        Option<Component> cx = x.next(), cy = y.next();
        if (cx.is_none()) return cy.is_none() ? ::std::strong_ordering::equal : ::std::strong_ordering::less;
        if (cy.is_none()) return ::std::strong_ordering::greater;
        ::std::strong_ordering o = *cx <=> *cy;
        if (o != 0) return o;
    }
}

namespace {
// A view of `bytes` that may point into `buf`: copied out first, since changing `buf` would move
// or overwrite it.
bool views(const Vec<u8>& buf, ::std::span<const u8> bytes) {
    return !bytes.empty() && bytes.data() >= buf.as_ptr() && bytes.data() < buf.as_ptr() + buf.capacity();
}
}  // namespace

void PathBuf::push(Path p) {
    ::std::span<const u8> bytes = p.as_bytes();
    if (views(inner_, bytes)) {
        Vec<u8> copy = Vec<u8>::from(bytes);
        push(Path::from_bytes(copy.as_slice()));
        return;
    }
    if (p.is_absolute()) {
        inner_.clear();
    } else if (!inner_.is_empty() && inner_[inner_.len() - 1] != '/') {
        inner_.push('/');
    }
    inner_.extend_from_slice(bytes);
}

bool PathBuf::pop() {
    Option<Path> parent = as_path().parent();
    if (parent.is_none()) return false;
    inner_.truncate(parent->len());
    return true;
}

void PathBuf::set_file_name(OsStr name) {
    if (views(inner_, name.as_bytes())) {
        Vec<u8> copy = Vec<u8>::from(name.as_bytes());
        set_file_name(OsStr::from_bytes(copy.as_slice()));
        return;
    }
    if (as_path().file_name().is_some()) pop();
    push(Path(name));
}

bool PathBuf::set_extension(OsStr ext) {
    if (views(inner_, ext.as_bytes())) {
        Vec<u8> copy = Vec<u8>::from(ext.as_bytes());
        return set_extension(OsStr::from_bytes(copy.as_slice()));
    }
    Option<OsStr> stem = as_path().file_stem();
    if (stem.is_none()) return false;
    usize end = static_cast<usize>(stem->as_bytes().data() + stem->len() - inner_.as_ptr());
    inner_.truncate(end);
    if (!ext.is_empty()) {
        inner_.reserve_exact(ext.len() + 1);
        inner_.push('.');
        inner_.extend_from_slice(ext.as_bytes());
    }
    return true;
}

}  // namespace kelp::std::path

namespace kelp::core::fmt {

using namespace ::kelp::std::path;

Result Debug<Prefix>::fmt(const Prefix& p, Formatter& f) {
    switch (p.kind()) {
        case Prefix::Kind::Verbatim: return f.debug_tuple("Verbatim").field(p.first()).finish();
        case Prefix::Kind::VerbatimUNC: return f.debug_tuple("VerbatimUNC").field(p.first()).field(p.second()).finish();
        case Prefix::Kind::VerbatimDisk: return f.debug_tuple("VerbatimDisk").field(p.disk_letter()).finish();
        case Prefix::Kind::DeviceNS: return f.debug_tuple("DeviceNS").field(p.first()).finish();
        case Prefix::Kind::UNC: return f.debug_tuple("UNC").field(p.first()).field(p.second()).finish();
        case Prefix::Kind::Disk: return f.debug_tuple("Disk").field(p.disk_letter()).finish();
    }
    return Ok();
}

Result Debug<PrefixComponent>::fmt(const PrefixComponent& p, Formatter& f) {
    Prefix parsed = p.kind();
    return f.debug_struct("PrefixComponent").field("raw", p.as_os_str()).field("parsed", parsed).finish();
}

Result Debug<Component>::fmt(const Component& c, Formatter& f) {
    switch (c.kind()) {
        case Component::Kind::Prefix: {
            const PrefixComponent& p = *c.as_prefix();
            return f.debug_tuple("Prefix").field(p).finish();
        }
        case Component::Kind::RootDir: return f.write_str("RootDir");
        case Component::Kind::CurDir: return f.write_str("CurDir");
        case Component::Kind::ParentDir: return f.write_str("ParentDir");
        case Component::Kind::Normal: {
            OsStr name = *c.as_normal();
            return f.debug_tuple("Normal").field(name).finish();
        }
    }
    return Ok();
}

namespace {
// The remaining items of a copy of an iterator, as a debug list.
template <class It>
struct RemainingList {
    It it;
};
}  // namespace

template <class It>
struct Debug<RemainingList<It>> {
    static Result fmt(const RemainingList<It>& l, Formatter& f) {
        It it = l.it;
        DebugList list = f.debug_list();
        for (auto item = it.next(); item.is_some(); item = it.next()) list.entry(*item);
        return list.finish();
    }
};

Result Debug<Components>::fmt(const Components& c, Formatter& f) {
    return f.debug_tuple("Components").field(RemainingList<Components>{c}).finish();
}

Result Debug<Iter>::fmt(const Iter& it, Formatter& f) {
    return f.debug_tuple("Iter").field(RemainingList<Iter>{it}).finish();
}

Result Debug<Ancestors>::fmt(const Ancestors& a, Formatter& f) {
    Option<Path> next = a.peek();
    return f.debug_struct("Ancestors").field("next", next).finish();
}

}  // namespace kelp::core::fmt
