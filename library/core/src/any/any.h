// Type identity for type-erased values (`Box<Any>`, panic payloads), the table every erased value
// carries, and `AnyRef`, a borrowed view of a value of any type.
#pragma once

#include "core/src/option/option.h"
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

namespace kelp::core::any {

// What a type-erased value needs: its identity, its layout and how to destroy it.
struct AnyVTable {
    TypeId type_id;
    usize size;
    usize align;
    void (*drop_in_place)(void*);
};

template <class T>
inline constexpr AnyVTable ANY_VTABLE = {TypeId::of<T>(), sizeof(T), alignof(T),
                                         [](void* p) { static_cast<T*>(p)->~T(); }};

// The tag type of `Box<Any>`; `AnyRef` is a borrowed view of any value.
struct Any;

class AnyRef {
public:
    template <class T>
    static AnyRef of(const T& v) {
        return AnyRef(&v, &ANY_VTABLE<T>);
    }
    AnyRef(const void* p, const AnyVTable* vt) : p_(p), vt_(vt) {}
    TypeId type_id() const { return vt_->type_id; }
    const void* raw() const { return p_; }
    const AnyVTable* vtable() const { return vt_; }
    template <class T>
    bool is() const {
        return vt_->type_id == TypeId::of<T>();
    }
    template <class T>
    Option<const T&> downcast_ref() const {
        if (is<T>()) return Option<const T&>(*static_cast<const T*>(p_));
        return {};
    }

private:
    const void* p_;
    const AnyVTable* vt_;
};

}  // namespace kelp::core::any

namespace kelp {
using core::any::TypeId;
}
