// Paths: the borrowed view `Path`, the owned `PathBuf`, and their split into `Component`s, all
// without touching the file system. A path is any byte sequence; the only separator is '/'.
#pragma once

#include <compare>
#include <span>

#include "core/src/str/iter.h"
#include "std/src/ffi/os_str.h"

namespace kelp::std::path {

using ffi::os_str::OsStr;
using ffi::os_str::OsString;

class Path;
class PathBuf;
class Components;
class Iter;
class Ancestors;
class Display;

// Whether `c` separates components: only '/'.
constexpr bool is_separator(char32_t c) { return c == U'/'; }
// The separator as text.
inline constexpr ::kelp::str MAIN_SEPARATOR_STR = "/";

// The prefixes of platforms that have them. This platform recognises none; the kinds exist so
// that components look the same everywhere.
class Prefix {
public:
    enum class Kind : u8 { Verbatim, VerbatimUNC, VerbatimDisk, DeviceNS, UNC, Disk };

    static Prefix verbatim(OsStr a) { return Prefix(Kind::Verbatim, a, {}, 0); }
    static Prefix verbatim_unc(OsStr server, OsStr share) { return Prefix(Kind::VerbatimUNC, server, share, 0); }
    static Prefix verbatim_disk(u8 letter) { return Prefix(Kind::VerbatimDisk, {}, {}, letter); }
    static Prefix device_ns(OsStr a) { return Prefix(Kind::DeviceNS, a, {}, 0); }
    static Prefix unc(OsStr server, OsStr share) { return Prefix(Kind::UNC, server, share, 0); }
    static Prefix disk(u8 letter) { return Prefix(Kind::Disk, {}, {}, letter); }

    Kind kind() const { return kind_; }
    // The first and second text parts (empty where the kind has none) and the disk letter.
    OsStr first() const { return a_; }
    OsStr second() const { return b_; }
    u8 disk_letter() const { return disk_; }
    // Verbatim, VerbatimUNC and VerbatimDisk.
    bool is_verbatim() const { return kind_ <= Kind::VerbatimDisk; }
    // Every kind but Disk implies a root.
    bool has_implicit_root() const { return kind_ != Kind::Disk; }

    friend bool operator==(const Prefix& x, const Prefix& y) {
        return x.kind_ == y.kind_ && x.a_ == y.a_ && x.b_ == y.b_ && x.disk_ == y.disk_;
    }

private:
    Prefix(Kind k, OsStr a, OsStr b, u8 d) : kind_(k), a_(a), b_(b), disk_(d) {}
    Kind kind_;
    OsStr a_, b_;
    u8 disk_;
};

// A prefix as it appears in a path: its raw bytes and what they mean.
class PrefixComponent {
public:
    PrefixComponent(OsStr raw, Prefix parsed) : raw_(raw), parsed_(parsed) {}
    Prefix kind() const { return parsed_; }
    OsStr as_os_str() const { return raw_; }
    // Prefixes compare by their meaning, not their spelling.
    friend bool operator==(const PrefixComponent& x, const PrefixComponent& y) { return x.parsed_ == y.parsed_; }

private:
    OsStr raw_;
    Prefix parsed_;
};

// One piece of a path: a view of the path's bytes (or of a caller's prefix), trivially copyable
// and small so that walking a path hands components out cheaply. The kinds are numbered in the
// order of their declaration.
class Component {
public:
    enum class Kind : u8 { Prefix = 0, RootDir = 1, CurDir = 2, ParentDir = 3, Normal = 4 };

    static Component root_dir() { return Component(Kind::RootDir, nullptr, 0); }
    static Component cur_dir() { return Component(Kind::CurDir, nullptr, 0); }
    static Component parent_dir() { return Component(Kind::ParentDir, nullptr, 0); }
    static Component normal(OsStr name) { return Component(Kind::Normal, name.as_bytes().data(), name.len()); }
    // A prefix component borrowing `p`, which must outlive it.
    static Component prefix(const PrefixComponent& p) { return Component(Kind::Prefix, &p, 0); }

    Kind kind() const { return kind_; }
    // "/", ".", "..", the name's bytes, or a prefix's raw bytes.
    OsStr as_os_str() const {
        switch (kind_) {
            case Kind::Prefix: return static_cast<const PrefixComponent*>(ptr_)->as_os_str();
            case Kind::RootDir: return OsStr::new_("/");
            case Kind::CurDir: return OsStr::new_(".");
            case Kind::ParentDir: return OsStr::new_("..");
            case Kind::Normal: break;
        }
        return OsStr::from_bytes({static_cast<const u8*>(ptr_), len_});
    }
    // The component as a path of its own.
    inline Path as_path() const;
    // The name of a `Normal` component.
    Option<OsStr> as_normal() const {
        if (kind_ == Kind::Normal) return as_os_str();
        return None;
    }
    // The prefix of a `Prefix` component.
    Option<const PrefixComponent&> as_prefix() const {
        if (kind_ == Kind::Prefix) return *static_cast<const PrefixComponent*>(ptr_);
        return None;
    }

    // Equal kinds, and for `Normal` equal bytes, for `Prefix` equal parsed prefixes.
    friend bool operator==(const Component& x, const Component& y) {
        if (x.kind_ != y.kind_) return false;
        if (x.kind_ == Kind::Normal) return x.as_os_str() == y.as_os_str();
        if (x.kind_ == Kind::Prefix) return *x.as_prefix() == *y.as_prefix();
        return true;
    }
    // By kind, then by bytes.
    friend ::std::strong_ordering operator<=>(const Component& x, const Component& y) {
        if (x.kind_ != y.kind_) return x.kind_ <=> y.kind_;
        return x.as_os_str() <=> y.as_os_str();
    }

private:
    Component(Kind k, const void* p, usize n) : ptr_(p), len_(n), kind_(k) {}
    const void* ptr_;
    usize len_;
    Kind kind_;
};

// The value of `Path::strip_prefix` when the base does not lead the path. Display "prefix not
// found".
struct StripPrefixError {
    friend bool operator==(StripPrefixError, StripPrefixError) { return true; }
};

// A borrowed path: a view of bytes that must outlive it. Trivially copyable; building one from
// any text or OS string copies nothing.
class Path {
public:
    constexpr Path() = default;
    // A string literal, or a char array up to its first NUL.
    template <usize N>
    Path(const char (&lit)[N]) : inner_(from_array(lit, N)) {}
    Path(OsStr s) : inner_(s) {}
    Path(::kelp::str s) : inner_(OsStr::new_(s)) {}
    Path(const String& s) : inner_(OsStr::new_(s.as_str())) {}
    Path(const OsString& s) : inner_(s.as_os_str()) {}
    static Path new_(OsStr s) { return Path(s); }
    static Path from_bytes(::std::span<const u8> bytes) { return Path(OsStr::from_bytes(bytes)); }

    OsStr as_os_str() const { return inner_; }
    ::std::span<const u8> as_bytes() const { return inner_.as_bytes(); }
    usize len() const { return inner_.len(); }
    bool is_empty() const { return inner_.is_empty(); }
    // The text when the bytes are UTF-8.
    Option<::kelp::str> to_str() const { return inner_.to_str(); }
    // Borrowed text when valid, else a copy with U+FFFD for each invalid sequence.
    Cow<::kelp::str> to_string_lossy() const { return inner_.to_string_lossy(); }
    inline PathBuf to_path_buf() const;
    // A copy in a block of exactly its length.
    inline Box<Path> into_boxed_path() const;

    // Whether the path starts with '/'.
    bool is_absolute() const { return !inner_.is_empty() && inner_.as_bytes()[0] == '/'; }
    bool is_relative() const { return !is_absolute(); }
    bool has_root() const { return is_absolute(); }

    // The path without its last component, when that is a name, "." or ".."; none for the root,
    // the empty path and a path of a lone prefix. The parent of "a" is the empty path.
    KELP_API Option<Path> parent() const;
    // This path, then each parent in turn.
    inline Ancestors ancestors() const;
    // The last component when it is a name.
    KELP_API Option<OsStr> file_name() const;
    // The file name up to its last '.' (all of it for names without one, starting with the only
    // one, or "..").
    KELP_API Option<OsStr> file_stem() const;
    // The file name after its last '.', when the stem is not all of it.
    KELP_API Option<OsStr> extension() const;

    // Whether the components of `base` lead this path's components.
    KELP_API bool starts_with(Path base) const;
    // Whether the components of `child` end this path's components.
    KELP_API bool ends_with(Path child) const;
    // The rest of the path after the components of `base`.
    KELP_API Result<Path, StripPrefixError> strip_prefix(Path base) const;

    // A copy with `p` pushed (see `PathBuf::push`).
    KELP_API PathBuf join(Path p) const;
    // A copy with `PathBuf::set_file_name(name)` applied.
    KELP_API PathBuf with_file_name(OsStr name) const;
    // A copy with `PathBuf::set_extension(ext)` applied.
    KELP_API PathBuf with_extension(OsStr ext) const;

    inline Components components() const;
    inline Iter iter() const;
    // The path as text for display: invalid UTF-8 shows as U+FFFD.
    inline Display display() const;

    // Whether the path names a regular file / a directory, symbolic links followed; false on any
    // error.
    KELP_API bool is_file() const;
    KELP_API bool is_dir() const;
    // Whether anything exists at the path, symbolic links followed.
    KELP_API bool exists() const;

    // Paths are equal when their components are ("a//b/" equals "a/b"), ordered by components.
    friend KELP_API bool operator==(Path a, Path b);
    friend KELP_API ::std::strong_ordering operator<=>(Path a, Path b);

private:
    static OsStr from_array(const char* s, usize n) {
        usize len = 0;
        while (len < n && s[len] != '\0') ++len;
        return OsStr::from_bytes({reinterpret_cast<const u8*>(s), len});
    }
    OsStr inner_;
};

namespace detail {
enum class State : u8 { Prefix = 0, StartDir = 1, Body = 2, Done = 3 };
}

// The components of a path, from either end. Works on a view of the path's own bytes.
class Components : public core::iter::RangeFor<Components> {
public:
    explicit Components(Path p)
        : ptr_(p.as_bytes().data()),
          len_(p.len()),
          has_physical_root_(p.is_absolute()),
          front_(detail::State::Prefix),
          back_(detail::State::Body) {}

    Option<Component> next() {
        // Inside the body from both ends (the common case), the next piece is found here; the
        // state changes at either end are out of line.
        if (KELP_LIKELY(front_ == State::Body && back_ == State::Body)) {
            while (len_ != 0) {
                const u8* p = ptr_;
                usize n = 0;
                while (n < len_ && p[n] != '/') ++n;
                usize consumed = n < len_ ? n + 1 : n;
                ptr_ += consumed;
                len_ -= consumed;
                if (n == 0 || (n == 1 && p[0] == '.')) continue;
                if (n == 2 && p[0] == '.' && p[1] == '.') return Component::parent_dir();
                return Component::normal(OsStr::from_bytes({p, n}));
            }
        }
        return next_slow();
    }
    KELP_API Option<Component> next_back();
    // The path the remaining components make up, without leading and trailing separators and
    // dropped "." pieces of the part already walked.
    KELP_API Path as_path() const;
    bool has_root() const { return has_physical_root_; }

    // Remaining components compare equal.
    friend KELP_API bool operator==(const Components& a, const Components& b);

private:
    friend class Path;
    using State = detail::State;
    KELP_API Option<Component> next_slow();
    bool finished() const { return front_ == State::Done || back_ == State::Done || front_ > back_; }
    bool include_cur_dir() const;
    usize len_before_body() const;
    // The size consumed and the component of the next piece from the front / from the back.
    Option<Component> parse_next_component(usize& size) const;
    Option<Component> parse_next_component_back(usize& size) const;
    Path bytes_path() const { return Path::from_bytes({ptr_, len_}); }

    const u8* ptr_;
    usize len_;
    bool has_physical_root_;
    State front_;
    State back_;
};

// The components of a path as OS strings.
class Iter : public core::iter::RangeFor<Iter> {
public:
    explicit Iter(Path p) : inner_(p) {}
    Option<OsStr> next() { return as_os_str(inner_.next()); }
    Option<OsStr> next_back() { return as_os_str(inner_.next_back()); }
    Path as_path() const { return inner_.as_path(); }
    const Components& components() const { return inner_; }

private:
    static Option<OsStr> as_os_str(Option<Component> c) {
        if (c.is_none()) return None;
        return c->as_os_str();
    }
    Components inner_;
};

// A path and then each of its parents.
class Ancestors : public core::iter::RangeFor<Ancestors> {
public:
    explicit Ancestors(Path p) : next_(p) {}
    Option<Path> next() {
        Option<Path> n = next_;
        next_ = n.is_some() ? n->parent() : Option<Path>();
        return n;
    }
    Option<Path> peek() const { return next_; }

private:
    Option<Path> next_;
};

// A path formatted as text, from `Path::display`.
class Display {
public:
    explicit Display(Path p) : path_(p) {}
    Path path() const { return path_; }

private:
    Path path_;
};

// An owned, growable path.
class PathBuf {
public:
    PathBuf() = default;
    static PathBuf new_() { return PathBuf(); }
    static PathBuf with_capacity(usize capacity) { return PathBuf(Vec<u8>::with_capacity(capacity)); }
    // A copy of the path's bytes.
    static PathBuf from(Path p) { return PathBuf(Vec<u8>::from(p.as_bytes())); }
    // The buffer of `s`, without copying.
    static PathBuf from(OsString s) { return PathBuf(::std::move(s).into_vec()); }
    static PathBuf from(String s) { return PathBuf(::std::move(s).into_bytes()); }

    PathBuf(PathBuf&&) noexcept = default;
    PathBuf& operator=(PathBuf&&) noexcept = default;
    PathBuf(const PathBuf&) = delete;
    PathBuf& operator=(const PathBuf&) = delete;
    PathBuf clone() const { return PathBuf(inner_.clone()); }

    Path as_path() const { return Path::from_bytes(inner_.as_slice()); }
    operator Path() const { return as_path(); }
    OsStr as_os_str() const { return as_path().as_os_str(); }
    // The path's operations: `buf->file_name()`, `(*buf).parent()`.
    Path operator*() const { return as_path(); }
    struct Arrow {
        Path p;
        const Path* operator->() const { return &p; }
    };
    Arrow operator->() const { return Arrow{as_path()}; }

    OsString into_os_string() && { return OsString::from_vec(::std::move(inner_)); }
    Box<Path> into_boxed_path() &&;

    // Appends `p` after a '/' (added unless the buffer is empty or already ends in one); an
    // absolute `p` replaces the whole buffer instead. Pushing "" adds only the '/'. `p` may view
    // this buffer.
    KELP_API void push(Path p);
    // Cuts the buffer to `parent()`; false, with nothing changed, when there is none.
    KELP_API bool pop();
    // Replaces the file name (after `pop`, when there is one) by pushing `name`.
    KELP_API void set_file_name(OsStr name);
    // Replaces the extension by `ext` (removes it when `ext` is empty); false, with nothing
    // changed, when the path has no file stem.
    KELP_API bool set_extension(OsStr ext);

    usize capacity() const { return inner_.capacity(); }
    void clear() { inner_.clear(); }
    void reserve(usize additional) { inner_.reserve(additional); }
    void reserve_exact(usize additional) { inner_.reserve_exact(additional); }
    void shrink_to_fit() { inner_.shrink_to_fit(); }

    friend bool operator==(const PathBuf& a, const PathBuf& b) { return a.as_path() == b.as_path(); }
    friend ::std::strong_ordering operator<=>(const PathBuf& a, const PathBuf& b) {
        return a.as_path() <=> b.as_path();
    }
    friend bool operator==(const PathBuf& a, Path b) { return a.as_path() == b; }

private:
    explicit PathBuf(Vec<u8> v) : inner_(::std::move(v)) {}
    Vec<u8> inner_;
};

inline Path Component::as_path() const { return Path(as_os_str()); }
inline PathBuf Path::to_path_buf() const { return PathBuf::from(*this); }
inline Ancestors Path::ancestors() const { return Ancestors(*this); }
inline Components Path::components() const { return Components(*this); }
inline Iter Path::iter() const { return Iter(*this); }
inline Display Path::display() const { return Display(*this); }

}  // namespace kelp::std::path

namespace kelp::alloc::boxed {
// A boxed path: its bytes in one block of exactly their length.
template <>
class Box<std::path::Path> {
    using Path = std::path::Path;
    using PathBuf = std::path::PathBuf;

public:
    Box() = default;
    static Box from(Path p) { return Box(Box<std::ffi::os_str::OsStr>::from(p.as_os_str())); }
    Box(Box&&) noexcept = default;
    Box& operator=(Box&&) noexcept = default;
    Box clone() const { return Box(inner_.clone()); }

    Path operator*() const { return Path(*inner_); }
    Path as_path() const { return **this; }
    // Back into a growable path, without copying.
    PathBuf into_path_buf() && { return PathBuf::from(::std::move(inner_).into_os_string()); }

private:
    explicit Box(Box<std::ffi::os_str::OsStr> b) : inner_(::std::move(b)) {}
    Box<std::ffi::os_str::OsStr> inner_;
};
}  // namespace kelp::alloc::boxed

namespace kelp::std::path {
inline Box<Path> Path::into_boxed_path() const { return Box<Path>::from(*this); }
inline Box<Path> PathBuf::into_boxed_path() && { return Box<Path>::from(as_path()); }
}  // namespace kelp::std::path

namespace kelp::core::fmt {
// The bytes as text, invalid UTF-8 as U+FFFD.
template <>
struct Display<std::path::Display> {
    static Result fmt(const std::path::Display& d, Formatter& f) {
        return Display<std::ffi::os_str::OsStr>::fmt(d.path().as_os_str(), f);
    }
};
// The quoted, escaped byte-string form.
template <>
struct Debug<std::path::Path> {
    static Result fmt(const std::path::Path& p, Formatter& f) { return Debug<std::ffi::os_str::OsStr>::fmt(p.as_os_str(), f); }
};
template <>
struct Debug<std::path::PathBuf> {
    static Result fmt(const std::path::PathBuf& p, Formatter& f) { return Debug<std::path::Path>::fmt(p.as_path(), f); }
};
template <>
struct Debug<std::path::Display> {
    static Result fmt(const std::path::Display& d, Formatter& f) { return Debug<std::path::Path>::fmt(d.path(), f); }
};
template <>
struct Debug<Box<std::path::Path>> {
    static Result fmt(const Box<std::path::Path>& p, Formatter& f) { return Debug<std::path::Path>::fmt(*p, f); }
};
// "RootDir", "CurDir", "ParentDir", `Normal("name")`, or
// `Prefix(PrefixComponent { raw: .., parsed: .. })`.
template <>
struct Debug<std::path::Component> {
    KELP_API static Result fmt(const std::path::Component& c, Formatter& f);
};
template <>
struct Debug<std::path::Prefix> {
    KELP_API static Result fmt(const std::path::Prefix& p, Formatter& f);
};
template <>
struct Debug<std::path::PrefixComponent> {
    KELP_API static Result fmt(const std::path::PrefixComponent& p, Formatter& f);
};
// `Components([RootDir, Normal("a")])`: the remaining components.
template <>
struct Debug<std::path::Components> {
    KELP_API static Result fmt(const std::path::Components& c, Formatter& f);
};
// `Iter(["/", "a"])`: the remaining components as strings.
template <>
struct Debug<std::path::Iter> {
    KELP_API static Result fmt(const std::path::Iter& it, Formatter& f);
};
// `Ancestors { next: Some("a/b") }`.
template <>
struct Debug<std::path::Ancestors> {
    KELP_API static Result fmt(const std::path::Ancestors& a, Formatter& f);
};
// "prefix not found".
template <>
struct Display<std::path::StripPrefixError> {
    static Result fmt(std::path::StripPrefixError, Formatter& f) { return f.pad("prefix not found"); }
};
template <>
struct Debug<std::path::StripPrefixError> {
    static Result fmt(std::path::StripPrefixError, Formatter& f) { return f.pad("StripPrefixError"); }
};
}  // namespace kelp::core::fmt

namespace kelp {
template <>
struct is_trivially_relocatable<std::path::PathBuf> : ::std::true_type {};
template <>
struct is_trivially_relocatable<Box<std::path::Path>> : ::std::true_type {};
}  // namespace kelp
