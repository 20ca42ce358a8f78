// Interior mutability for one thread: `Cell<T>` (get/set by value) and `RefCell<T>` (borrows
// checked at run time, panicking with "already borrowed" / "already mutably borrowed").
#pragma once

#include <utility>

#include "core/src/mem/mem.h"
#include "core/src/panicking/panicking.h"
#include "core/src/result/result.h"

namespace kelp::core::cell {

template <class T>
class Cell {
public:
    constexpr Cell() = default;
    constexpr explicit Cell(T v) : v_(::std::move(v)) {}
    T get() const { return v_; }
    void set(T v) const { v_ = ::std::move(v); }
    T replace(T v) const { return ::kelp::core::mem::replace(v_, ::std::move(v)); }
    T take() const { return ::kelp::core::mem::replace(v_, T()); }
    T* as_ptr() const { return &v_; }
    T into_inner() && { return ::std::move(v_); }

private:
    mutable T v_{};
};

struct BorrowError {};
struct BorrowMutError {};

template <class T>
class RefCell;

// A shared borrow of a `RefCell`; released when destroyed.
template <class T>
class Ref {
public:
    Ref(const Ref&) = delete;
    Ref(Ref&& o) noexcept : cell_(::kelp::core::mem::replace(o.cell_, nullptr)) {}
    ~Ref() {
        if (cell_) --cell_->borrow_;
    }
    const T& operator*() const { return cell_->v_; }
    const T* operator->() const { return &cell_->v_; }

private:
    friend class RefCell<T>;
    explicit Ref(const RefCell<T>* c) : cell_(c) { ++cell_->borrow_; }
    const RefCell<T>* cell_;
};

// The exclusive borrow of a `RefCell`; released when destroyed.
template <class T>
class RefMut {
public:
    RefMut(const RefMut&) = delete;
    RefMut(RefMut&& o) noexcept : cell_(::kelp::core::mem::replace(o.cell_, nullptr)) {}
    ~RefMut() {
        if (cell_) cell_->borrow_ = 0;
    }
    T& operator*() const { return cell_->v_; }
    T* operator->() const { return &cell_->v_; }

private:
    friend class RefCell<T>;
    explicit RefMut(const RefCell<T>* c) : cell_(c) { cell_->borrow_ = -1; }
    const RefCell<T>* cell_;
};

template <class T>
class RefCell {
public:
    constexpr RefCell() = default;
    constexpr explicit RefCell(T v) : v_(::std::move(v)) {}
    RefCell(const RefCell&) = delete;
    RefCell& operator=(const RefCell&) = delete;

    // Panics with "already mutably borrowed" while an exclusive borrow is alive.
    Ref<T> borrow(Location loc = Location::caller()) const {
        if (borrow_ < 0) core::panicking::panic("already mutably borrowed", loc);
        return Ref<T>(this);
    }
    // Panics with "already borrowed" while any borrow is alive.
    RefMut<T> borrow_mut(Location loc = Location::caller()) const {
        if (borrow_ != 0) core::panicking::panic("already borrowed", loc);
        return RefMut<T>(this);
    }
    Result<Ref<T>, BorrowError> try_borrow() const {
        if (borrow_ < 0) return Err(BorrowError{});
        return Ok(Ref<T>(this));
    }
    Result<RefMut<T>, BorrowMutError> try_borrow_mut() const {
        if (borrow_ != 0) return Err(BorrowMutError{});
        return Ok(RefMut<T>(this));
    }
    T replace(T v) const { return ::kelp::core::mem::replace(*borrow_mut(), ::std::move(v)); }
    T& get_mut() { return v_; }
    T into_inner() && { return ::std::move(v_); }

private:
    friend class Ref<T>;
    friend class RefMut<T>;
    mutable T v_{};
    // > 0: that many shared borrows; -1: one exclusive borrow.
    mutable isize borrow_ = 0;
};

}  // namespace kelp::core::cell

namespace kelp {
using core::cell::Cell;
using core::cell::Ref;
using core::cell::RefCell;
using core::cell::RefMut;
}  // namespace kelp
