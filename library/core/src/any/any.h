// Type identity for type-erased values (`Box<Any>`, panic payloads).
#pragma once

#include "core/src/primitive.h"

namespace kelp::core::any {

// A 64-bit identity of a type, derived from its name at compile time so that it is the same in
// the library and in every program that links it.
class TypeId {
public:
    template <class T>
    static consteval TypeId of() {
        return TypeId(hash(name_of<T>()));
    }
    friend constexpr bool operator==(TypeId, TypeId) = default;
    constexpr u64 raw() const { return v_; }

private:
    explicit constexpr TypeId(u64 v) : v_(v) {}
    template <class T>
    static consteval const char* name_of() {
        return __PRETTY_FUNCTION__;
    }
    static consteval u64 hash(const char* s) {
        u64 h = 0xcbf29ce484222325ull;  // FNV-1a
        for (; *s; ++s) h = (h ^ static_cast<u8>(*s)) * 0x100000001b3ull;
        return h;
    }
    u64 v_;
};

}  // namespace kelp::core::any

namespace kelp {
using core::any::TypeId;
}
