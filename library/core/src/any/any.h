// Type identity for type-erased values (`Box<Any>`, panic payloads), the table every erased value
// carries, and `AnyRef`, a borrowed view of a value of any type.
#pragma once

#include <typeinfo>

#include "core/src/option/option.h"
#include "core/src/primitive.h"

namespace kelp::core::any {

// The identity of a type, the same in the library and in every program linked with it, whichever
// of g++ and clang++ built each side. It is the type's Itanium C++ ABI name (its `typeid` name,
// which both compilers spell the same), so it needs run-time type information (on by default).
// Two identities are equal when their names are, except for names of types local to one
// translation unit (in an unnamed namespace, or inside an internal-linkage function or
// variable): those are equal only to themselves, by the address of their type information, since
// two files may each have their own type of that name.
class TypeId {
public:
    template <class T>
    static consteval TypeId of() {
        return TypeId(&typeid(T));
    }
    friend bool operator==(TypeId a, TypeId b) { return a.info_ == b.info_ || same_name(a, b); }
    // The ABI name, e.g. "N4kelp5alloc6string6StringE".
    KELP_API const char* name() const;

private:
    explicit constexpr TypeId(const ::std::type_info* info) : info_(info) {}
    KELP_API static bool same_name(TypeId a, TypeId b);
    const ::std::type_info* info_;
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
                                         [](void* p) { static_cast<T*>(p)->T::~T(); }};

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
