#include "core/src/any/any.h"

#include <cstring>

namespace kelp::core::any {

namespace {

// The stored name of a type's information: libstdc++ keeps g++'s mark for a type local to its
// translation unit, a leading '*', which `name()` skips.
struct RawName : ::std::type_info {
    static const char* of(const ::std::type_info& t) { return t.*(&RawName::__name); }
};

// Whether an ABI name denotes a type that only its own translation unit can name: g++ marks those
// with '*'; clang++ does not, so the name itself is read: an unnamed namespace ("_GLOBAL__N_"),
// a name the compiler made unique to the file ('$'), or an entity of internal linkage (its
// source name is prefixed by 'L'). The last test also takes a few global names for local ones
// (an enumerator literal, an identifier such as "L2Cache"); those still equal themselves within
// a module.
bool is_local(const char* raw) {
    if (raw[0] == '*') return true;
    if (::std::strstr(raw, "_GLOBAL__N_") != nullptr || ::std::strchr(raw, '$') != nullptr) return true;
    for (const char* p = raw; *p != '\0'; ++p)
        if (p[0] == 'L' && p[1] >= '0' && p[1] <= '9') return true;
    return false;
}

const char* unmarked(const char* raw) { return raw[0] == '*' ? raw + 1 : raw; }

}  // namespace

const char* TypeId::name() const { return unmarked(RawName::of(*info_)); }

bool TypeId::same_name(TypeId a, TypeId b) {
    const char* x = RawName::of(*a.info_);
    const char* y = RawName::of(*b.info_);
    if (::std::strcmp(unmarked(x), unmarked(y)) != 0) return false;
    return !is_local(x) && !is_local(y);
}

}  // namespace kelp::core::any
