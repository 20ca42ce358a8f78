// `BTreeMap<K, V>`: the ordered map, a B-tree of nodes holding up to 11 pairs, searched linearly.
// Keys need a total order (`<=>`, or `<` alone); lookups also take any type that compares with the
// key (a `str` in a map keyed by `String`).
//
// Iterators and entries point into the tree: any change to the map (an insertion, a removal,
// `clear`, moving the map) invalidates them, except changes made through the entry itself. Builds
// without NDEBUG (or with KELP_CHECK_ITERATORS=1) check this with a modification counter and
// panic with "BTreeMap changed while an iterator or entry was live".
//
// Keys and values are moved with their move constructors, which must not throw, or bytewise when
// they are trivially relocatable. A panic from a key comparison leaves the map unchanged; a panic
// from a key's or value's destructor while the map drops its contents keeps dropping the rest and
// frees every node.
#pragma once

#include <compare>
#include <type_traits>
#include <utility>

#include "alloc/src/collections/btree/node.h"
#include "core/src/fmt/builders.h"
#include "core/src/iter/iter.h"
#include "core/src/mem/mem.h"
#include "core/src/meta/meta.h"
#include "core/src/option/option.h"

#ifndef KELP_CHECK_ITERATORS
#ifdef NDEBUG
#define KELP_CHECK_ITERATORS 0
#else
#define KELP_CHECK_ITERATORS 1
#endif
#endif

namespace kelp::alloc::collections::btree::map {

namespace detail {

using namespace node;

template <class A, class B>
concept ThreeWay = requires(const A& a, const B& b) { a <=> b; };
template <class A, class B>
concept LessBoth = requires(const A& a, const B& b) {
    { a < b } -> ::kelp::core::meta::convertible<bool>;
    { b < a } -> ::kelp::core::meta::convertible<bool>;
};
// What lookups accept as a key: anything ordered against K.
template <class Q, class K>
concept KeyLike = ThreeWay<Q, K> || LessBoth<Q, K> || (::std::is_integral_v<Q> && ::std::is_integral_v<K>);

template <class Q, class K>
inline auto compare(const Q& q, const K& k) {
    if constexpr (::std::is_integral_v<Q> && ::std::is_integral_v<K> && !::std::is_same_v<Q, K> &&
                  !::std::is_same_v<Q, bool> && !::std::is_same_v<K, bool>) {
        // Mixed integer types (an int literal in a u64 map) compare by value, signs included.
        return ::std::cmp_less(q, k) ? ::std::strong_ordering::less
               : ::std::cmp_equal(q, k) ? ::std::strong_ordering::equal : ::std::strong_ordering::greater;
    } else if constexpr (ThreeWay<Q, K>) {
        return q <=> k;
    } else {
        return q < k ? ::std::weak_ordering::less : k < q ? ::std::weak_ordering::greater : ::std::weak_ordering::equivalent;
    }
}

// A copy through `clone()` where the type has one (the library's owners), else its copy constructor.
template <class T>
T clone_value(const T& v) {
    if constexpr (requires { { v.clone() } -> ::std::same_as<T>; }) {
        return v.clone();
    } else {
        return T(v);
    }
}

[[noreturn]] inline void invalidated(Location loc = Location::caller()) {
    core::panicking::panic("BTreeMap changed while an iterator or entry was live", loc);
}
[[noreturn]] inline void entry_spent(Location loc = Location::caller()) {
    core::panicking::panic("entry used after its insertion or removal", loc);
}

// Where a key is (found) or would go (a leaf edge).
template <class K, class V, class Q>
bool search_tree(NodeRef<K, V> n, const Q& key, Handle<K, V>& out) {
    for (;;) {
        // The node's later keys and its edges lie on other cache lines than its first keys: ask
        // for them now, so that the misses overlap instead of following one another. (The scan
        // ends on a branch rather than counting branch-free: predicting it lets the processor
        // start on the child before the keys arrive.)
        __builtin_prefetch(n.node->key_slot(CAPACITY - 1));
        if (n.height > 0) {
            __builtin_prefetch(&n.internal()->edges[0]);
            __builtin_prefetch(&n.internal()->edges[CAPACITY]);
        }
        usize len = n.len();
        usize i = 0;
        for (; i < len; ++i) {
            auto c = compare(key, *n.node->key(i));
            if (c > 0) continue;
            if (c == 0) {
                out = {n, i};
                return true;
            }
            break;
        }
        if (n.height == 0) {
            out = {n, i};
            return false;
        }
        n = n.descend(i);
    }
}

// The pair after a leaf edge and the leaf edge after that pair; the pair must exist. The steps
// update a handle in place and are noexcept: a panic half-way would abort rather than leave a
// half-moved position.
template <class K, class V>
Handle<K, V> next_unchecked(Handle<K, V>& edge) noexcept {
    Handle<K, V> e = edge;
    while (e.idx >= e.node.len()) ascend(e.node, e);
    if (e.node.height == 0) {
        edge = {e.node, e.idx + 1};
    } else {
        edge = first_leaf_edge(e.node.descend(e.idx + 1));
        // Entering a leaf from its parent: the leaf after it comes next.
        if (e.node.height == 1 && e.idx + 2 <= e.node.len()) prefetch_node(e.node.edge(e.idx + 2));
    }
    return e;
}
template <class K, class V>
Handle<K, V> next_back_unchecked(Handle<K, V>& edge) noexcept {
    Handle<K, V> e = edge;
    while (e.idx == 0) ascend(e.node, e);
    Handle<K, V> kv{e.node, e.idx - 1};
    if (kv.node.height == 0) {
        edge = {kv.node, kv.idx};
    } else {
        edge = last_leaf_edge(kv.node.descend(kv.idx));
        if (kv.node.height == 1 && kv.idx >= 1) prefetch_node(kv.node.edge(kv.idx - 1));
    }
    return kv;
}

// The first and the last leaf edge, found in one descent.
template <class K, class V>
void full_range(NodeRef<K, V> root, Handle<K, V>& front, Handle<K, V>& back) {
    NodeRef<K, V> f = root, b = root;
    while (f.height > 0 || b.height > 0) {
        if (f.height == 0 || b.height == 0) core::panicking::panic("internal error: entered unreachable code: BTreeMap has different depths");
        f = f.descend(0);
        b = b.descend(b.len());
    }
    front = {f, 0};
    back = {b, b.len()};
}

// Drops a pair in place: the key, then the value, also when the key's destructor panics.
template <class K, class V>
void drop_key_val(Handle<K, V> kv) {
    struct DropVal {
        V* v;
        ~DropVal() noexcept(false) { v->~V(); }
    } guard{kv.val()};
    kv.key()->~K();
}

// The state shared by the borrowing iterators: the two leaf edges that bound the pairs not yet
// returned, and how many there are.
template <class K, class V>
struct RawRange {
    Handle<K, V> front{};
    Handle<K, V> back{};
    usize length = 0;
    const u64* mods = nullptr;
    u64 seen = 0;

    void check() const {
        if constexpr (KELP_CHECK_ITERATORS) {
            if (mods != nullptr && *mods != seen) invalidated();
        }
    }
    bool next(Handle<K, V>& kv) {
        check();
        if (length == 0) return false;
        --length;
        kv = next_unchecked(front);
        return true;
    }
    bool next_back(Handle<K, V>& kv) {
        check();
        if (length == 0) return false;
        --length;
        kv = next_back_unchecked(back);
        return true;
    }
};

struct CursorEnd {};

// A range-for cursor over a borrowing iterator; `*` is the current pair.
template <class It>
class Cursor {
public:
    explicit Cursor(It it) : it_(::std::move(it)) { has_ = it_.raw_next(cur_); }
    decltype(auto) operator*() const { return It::item(cur_); }
    Cursor& operator++() {
        has_ = it_.raw_next(cur_);
        return *this;
    }
    friend bool operator==(const Cursor& c, CursorEnd) { return !c.has_; }

private:
    It it_;
    typename It::Raw cur_{};
    bool has_;
};

}  // namespace detail

template <class K, class V>
class BTreeMap;

namespace detail {

// What `Iter` and `IterMut` share; VRef is `const V` or `V`.
template <class Self, class K, class V, class VRef>
class BorrowIter {
public:
    using Item = ::std::pair<const K&, VRef&>;
    Option<Item> next() {
        node::Handle<K, V> kv;
        if (!range_.next(kv)) return {};
        return Option<Item>(item(kv));
    }
    Option<Item> next_back() {
        node::Handle<K, V> kv;
        if (!range_.next_back(kv)) return {};
        return Option<Item>(item(kv));
    }
    // The number of pairs not yet returned; exact.
    usize len() const { return range_.length; }
    ::std::pair<usize, Option<usize>> size_hint() const { return {range_.length, Option<usize>(range_.length)}; }

    using Raw = node::Handle<K, V>;
    bool raw_next(Raw& kv) { return range_.next(kv); }
    static Item item(const Raw& kv) { return Item(*kv.key(), *kv.val()); }
    Cursor<Self> begin() const { return Cursor<Self>(static_cast<const Self&>(*this)); }
    CursorEnd end() const { return {}; }

protected:
    RawRange<K, V> range_;
};

}  // namespace detail

// Borrowing iteration in ascending key order, from both ends; items are (key, value) references.
template <class K, class V>
class Iter : public detail::BorrowIter<Iter<K, V>, K, V, const V> {
    friend class BTreeMap<K, V>;
};

// As `Iter`, with mutable values.
template <class K, class V>
class IterMut : public detail::BorrowIter<IterMut<K, V>, K, V, V> {
    friend class BTreeMap<K, V>;
};

// Owning iteration: moves the pairs out in ascending order (or from the back) and frees each node
// once the traversal has left it. Dropping it drops the pairs not taken and frees the rest.
template <class K, class V>
class IntoIter : public core::iter::RangeFor<IntoIter<K, V>> {
public:
    IntoIter() = default;
    IntoIter(IntoIter&& o) noexcept
        : front_(o.front_), back_(o.back_), length_(::kelp::core::mem::replace(o.length_, 0)), alive_(::kelp::core::mem::replace(o.alive_, false)) {}
    IntoIter& operator=(IntoIter&& o) noexcept(false) {
        if (this != &o) {
            IntoIter old(::std::move(*this));
            front_ = o.front_;
            back_ = o.back_;
            length_ = ::kelp::core::mem::replace(o.length_, 0);
            alive_ = ::kelp::core::mem::replace(o.alive_, false);
        }
        return *this;
    }
    ~IntoIter() noexcept(false) {
        // A panicking destructor must not stop the clean-up: the guard goes on while unwinding.
        struct Continue {
            IntoIter* it;
            bool active = true;
            ~Continue() {
                if (active) it->drop_remaining();
            }
        } guard{this};
        drop_remaining();
        guard.active = false;
    }

    Option<::std::pair<K, V>> next() {
        node::Handle<K, V> kv;
        if (!dying_next(kv)) return {};
        return take(kv);
    }
    Option<::std::pair<K, V>> next_back() {
        node::Handle<K, V> kv;
        if (!dying_next_back(kv)) return {};
        return take(kv);
    }
    usize len() const { return length_; }
    ::std::pair<usize, Option<usize>> size_hint() const { return {length_, Option<usize>(length_)}; }


private:
    friend class BTreeMap<K, V>;

    static Option<::std::pair<K, V>> take(node::Handle<K, V> kv) {
        core::ptr::assert_moves_without_panic<K>();
        core::ptr::assert_moves_without_panic<V>();
        Option<::std::pair<K, V>> out(::std::pair<K, V>(::std::move(*kv.key()), ::std::move(*kv.val())));
        kv.key()->~K();
        kv.val()->~V();
        return out;
    }
    // The next pair, still in its node; frees the nodes the step leaves. After the last pair,
    // frees what is left of the tree.
    bool dying_next(node::Handle<K, V>& kv) noexcept {
        if (length_ == 0) {
            deallocating_end();
            return false;
        }
        --length_;
        node::Handle<K, V> e = front_;
        while (e.idx >= e.node.len()) {
            node::Handle<K, V> parent;
            node::ascend(e.node, parent);
            node::free_node(e.node.node, e.node.height);
            e = parent;
        }
        kv = e;
        front_ = e.node.height == 0 ? node::Handle<K, V>{e.node, e.idx + 1}
                                    : node::first_leaf_edge(e.node.descend(e.idx + 1));
        return true;
    }
    bool dying_next_back(node::Handle<K, V>& kv) noexcept {
        if (length_ == 0) {
            deallocating_end();
            return false;
        }
        --length_;
        node::Handle<K, V> e = back_;
        while (e.idx == 0) {
            node::Handle<K, V> parent;
            node::ascend(e.node, parent);
            node::free_node(e.node.node, e.node.height);
            e = parent;
        }
        kv = {e.node, e.idx - 1};
        back_ = kv.node.height == 0 ? node::Handle<K, V>{kv.node, kv.idx}
                                    : node::last_leaf_edge(kv.node.descend(kv.idx));
        return true;
    }
    // Frees the front leaf and its ancestors: all that remains once every pair is gone.
    void deallocating_end() noexcept {
        if (!alive_) return;
        alive_ = false;
        node::NodeRef<K, V> n = front_.node;
        for (;;) {
            node::Handle<K, V> parent;
            bool up = node::ascend(n, parent);
            node::free_node(n.node, n.height);
            if (!up) return;
            n = parent.node;
        }
    }
    void drop_remaining() {
        node::Handle<K, V> kv;
        while (dying_next(kv)) detail::drop_key_val(kv);
    }

    node::Handle<K, V> front_{};
    node::Handle<K, V> back_{};
    usize length_ = 0;
    bool alive_ = false;  // whether nodes remain to be freed
};

template <class K, class V>
class OccupiedEntry;
template <class K, class V>
class VacantEntry;
template <class K, class V>
class Entry;

// A key that is not in the map, with the position where it would go.
template <class K, class V>
class VacantEntry {
public:
    VacantEntry(VacantEntry&& o) noexcept : map_(o.map_), pos_(o.pos_), seen_(o.seen_), has_key_(o.has_key_) {
        if (has_key_) core::ptr::relocate(key_.get(), o.key_.get());
        o.has_key_ = false;
    }
    VacantEntry& operator=(VacantEntry&&) = delete;
    ~VacantEntry() noexcept(false) {
        if (has_key_) {
            has_key_ = false;
            key_.get()->~K();
        }
    }

    // Panics with "entry used after its insertion or removal" once the key is inserted or taken.
    const K& key(Location loc = Location::caller()) const {
        if (!has_key_) detail::entry_spent(loc);
        return *key_.get();
    }
    K into_key(Location loc = Location::caller()) {
        if (!has_key_) detail::entry_spent(loc);
        has_key_ = false;
        K k(::std::move(*key_.get()));
        key_.get()->~K();
        return k;
    }
    // Inserts the key with `value`; returns the value in the map. The entry is spent.
    V& insert(V value, Location loc = Location::caller());

private:
    friend class BTreeMap<K, V>;
    friend class Entry<K, V>;
    VacantEntry() = default;
    VacantEntry(BTreeMap<K, V>* map, node::Handle<K, V> pos, u64 seen, K&& key)
        : map_(map), pos_(pos), seen_(seen), has_key_(true) {
        ::new (static_cast<void*>(key_.get())) K(::std::move(key));
    }

    BTreeMap<K, V>* map_ = nullptr;
    node::Handle<K, V> pos_{};
    u64 seen_ = 0;
    bool has_key_ = false;
    mutable core::ptr::Slot<K> key_;
};

// A key that is in the map, with its pair's position.
template <class K, class V>
class OccupiedEntry {
public:
    OccupiedEntry(OccupiedEntry&& o) noexcept : map_(o.map_), kv_(o.kv_), seen_(o.seen_), live_(::kelp::core::mem::replace(o.live_, false)) {}
    OccupiedEntry& operator=(OccupiedEntry&&) = delete;

    // Panic with "entry used after its insertion or removal" once the pair is removed.
    const K& key(Location loc = Location::caller()) const { return *pair(loc).key(); }
    V& get(Location loc = Location::caller()) const { return *pair(loc).val(); }
    // Replaces the value; returns the old one.
    V insert(V value, Location loc = Location::caller()) {
        V* slot = pair(loc).val();
        V old(::std::move(*slot));
        slot->~V();
        ::new (static_cast<void*>(slot)) V(::std::move(value));
        return old;
    }
    // Takes the pair out of the map. The entry is spent.
    ::std::pair<K, V> remove_entry(Location loc = Location::caller());
    V remove(Location loc = Location::caller()) { return remove_entry(loc).second; }

private:
    friend class BTreeMap<K, V>;
    friend class Entry<K, V>;
    OccupiedEntry() = default;
    OccupiedEntry(BTreeMap<K, V>* map, node::Handle<K, V> kv, u64 seen) : map_(map), kv_(kv), seen_(seen), live_(true) {}
    node::Handle<K, V> pair(Location loc) const;

    BTreeMap<K, V>* map_ = nullptr;
    node::Handle<K, V> kv_{};
    u64 seen_ = 0;
    bool live_ = false;
};

// A view into one key's place in the map, found by `BTreeMap::entry`: vacant or occupied.
template <class K, class V>
class Entry {
public:
    Entry(Entry&&) noexcept = default;
    Entry& operator=(Entry&&) = delete;

    bool is_occupied() const { return occupied_; }
    bool is_vacant() const { return !occupied_; }
    // The entry as what it is; panics with "called `Entry::vacant()` on an occupied entry" (or
    // the reverse) otherwise.
    VacantEntry<K, V>& vacant(Location loc = Location::caller());
    OccupiedEntry<K, V>& occupied(Location loc = Location::caller());

    const K& key(Location loc = Location::caller()) const { return occupied_ ? occ_.key(loc) : vac_.key(loc); }
    // The value, inserting `value` (or f(), or V()) first when the entry is vacant.
    V& or_insert(V value, Location loc = Location::caller()) {
        if (occupied_) return occ_.get(loc);
        return vac_.insert(::std::move(value), loc);
    }
    template <class F>
    V& or_insert_with(F&& f, Location loc = Location::caller()) {
        if (occupied_) return occ_.get(loc);
        return vac_.insert(::std::forward<F>(f)(), loc);
    }
    V& or_default(Location loc = Location::caller()) {
        if (occupied_) return occ_.get(loc);
        return vac_.insert(V(), loc);
    }
    // Calls f(value) when occupied.
    template <class F>
    Entry& and_modify(F&& f, Location loc = Location::caller()) {
        if (occupied_) ::std::forward<F>(f)(occ_.get(loc));
        return *this;
    }

private:
    friend class BTreeMap<K, V>;
    explicit Entry(VacantEntry<K, V>&& v) : vac_(::std::move(v)), occupied_(false) {}
    explicit Entry(OccupiedEntry<K, V>&& o) : occ_(::std::move(o)), occupied_(true) {}

    VacantEntry<K, V> vac_;
    OccupiedEntry<K, V> occ_;
    bool occupied_;
};

template <class K, class V>
class BTreeMap {
public:
    using key_type = K;
    using mapped_type = V;

    // An empty map; allocates nothing until the first insertion.
    constexpr BTreeMap() noexcept = default;
    static BTreeMap new_() { return BTreeMap(); }

    BTreeMap(const BTreeMap&) = delete;
    BTreeMap& operator=(const BTreeMap&) = delete;
    // The moved-from map is empty; iterators over it are invalidated.
    BTreeMap(BTreeMap&& o) noexcept : root_(::kelp::core::mem::replace(o.root_, {})), length_(::kelp::core::mem::replace(o.length_, 0)) {
        ++o.mods_;
    }
    BTreeMap& operator=(BTreeMap&& o) noexcept(false) {
        if (this != &o) {
            // `o` may live inside one of our values: ours are dropped only after it is taken.
            BTreeMap old(::std::move(*this));
            root_ = ::kelp::core::mem::replace(o.root_, {});
            length_ = ::kelp::core::mem::replace(o.length_, 0);
            ++o.mods_;
        }
        return *this;
    }
    ~BTreeMap() noexcept(false) {
        if (root_.node != nullptr) IntoIter<K, V> drop_all(take_all());
    }

    // A deep copy (keys and values through `clone()` where they have it).
    BTreeMap clone() const;

    usize len() const { return length_; }
    usize size() const { return length_; }
    bool is_empty() const { return length_ == 0; }

    template <detail::KeyLike<K> Q>
    Option<const V&> get(const Q& key) const {
        node::Handle<K, V> h;
        if (!find(key, h)) return {};
        return Option<const V&>(*h.val());
    }
    template <detail::KeyLike<K> Q>
    Option<V&> get_mut(const Q& key) {
        node::Handle<K, V> h;
        if (!find(key, h)) return {};
        return Option<V&>(*h.val());
    }
    template <detail::KeyLike<K> Q>
    Option<::std::pair<const K&, const V&>> get_key_value(const Q& key) const {
        node::Handle<K, V> h;
        if (!find(key, h)) return {};
        return Option<::std::pair<const K&, const V&>>(::std::pair<const K&, const V&>(*h.key(), *h.val()));
    }
    template <detail::KeyLike<K> Q>
    bool contains_key(const Q& key) const {
        node::Handle<K, V> h;
        return find(key, h);
    }

    // Inserts the pair; returns the previous value for the key, if any. An existing key object is
    // kept and `key` is dropped.
    Option<V> insert(K key, V value) {
        Entry<K, V> e = entry(::std::move(key));
        if (e.occupied_) return Option<V>(e.occ_.insert(::std::move(value)));
        e.vac_.insert(::std::move(value));
        return {};
    }
    // The entry for `key`. Allocates the root leaf of an empty map even if nothing is inserted.
    Entry<K, V> entry(K key) {
        if (root_.node == nullptr) {
            root_.node = node::new_leaf<K, V>();
            root_.height = 0;
        }
        node::Handle<K, V> h;
        if (detail::search_tree(root_.ref(), key, h)) return Entry<K, V>(OccupiedEntry<K, V>(this, h, mods_));
        return Entry<K, V>(VacantEntry<K, V>(this, h, mods_, ::std::move(key)));
    }

    // Removes the key; its value, if it was there.
    template <detail::KeyLike<K> Q>
    Option<V> remove(const Q& key) {
        node::Handle<K, V> h;
        if (!find(key, h)) return {};
        node::KVSlot<K, V> kv;
        remove_at(h, kv);
        Option<V> out(::std::move(*kv.v.get()));
        kv.v.get()->~V();
        kv.k.get()->~K();
        return out;
    }
    template <detail::KeyLike<K> Q>
    Option<::std::pair<K, V>> remove_entry(const Q& key) {
        node::Handle<K, V> h;
        if (!find(key, h)) return {};
        node::KVSlot<K, V> kv;
        remove_at(h, kv);
        return Option<::std::pair<K, V>>(take_pair(kv));
    }

    // The pair with the smallest (largest) key.
    Option<::std::pair<const K&, const V&>> first_key_value() const {
        if (length_ == 0) return {};
        node::Handle<K, V> e = node::first_leaf_edge(root_.ref());
        return Option<::std::pair<const K&, const V&>>(::std::pair<const K&, const V&>(*e.key(), *e.val()));
    }
    Option<::std::pair<const K&, const V&>> last_key_value() const {
        if (length_ == 0) return {};
        node::Handle<K, V> e = node::last_leaf_edge(root_.ref()).left_kv();
        return Option<::std::pair<const K&, const V&>>(::std::pair<const K&, const V&>(*e.key(), *e.val()));
    }
    // Removes the pair with the smallest (largest) key.
    Option<::std::pair<K, V>> pop_first() {
        if (length_ == 0) return {};
        node::KVSlot<K, V> kv;
        remove_at(node::first_leaf_edge(root_.ref()), kv);
        return Option<::std::pair<K, V>>(take_pair(kv));
    }
    Option<::std::pair<K, V>> pop_last() {
        if (length_ == 0) return {};
        node::KVSlot<K, V> kv;
        remove_at(node::last_leaf_edge(root_.ref()).left_kv(), kv);
        return Option<::std::pair<K, V>>(take_pair(kv));
    }

    // Drops every pair and frees every node; the map is then as new.
    void clear() { BTreeMap old(::std::move(*this)); }

    Iter<K, V> iter() const {
        Iter<K, V> it;
        init_range(it.range_);
        return it;
    }
    IterMut<K, V> iter_mut() {
        IterMut<K, V> it;
        init_range(it.range_);
        return it;
    }
    // Moves the pairs out; the map is left empty.
    IntoIter<K, V> into_iter() && { return take_all(); }

    detail::Cursor<Iter<K, V>> begin() const { return detail::Cursor<Iter<K, V>>(iter()); }
    detail::Cursor<IterMut<K, V>> begin() { return detail::Cursor<IterMut<K, V>>(iter_mut()); }
    detail::CursorEnd end() const { return {}; }

    friend bool operator==(const BTreeMap& a, const BTreeMap& b) {
        if (a.length_ != b.length_) return false;
        Iter<K, V> x = a.iter(), y = b.iter();
        for (usize i = 0; i < a.length_; ++i) {
            auto p = *x.next();
            auto q = *y.next();
            if (!(p.first == q.first) || !(p.second == q.second)) return false;
        }
        return true;
    }

    // The tree's shape, for tests and the debugger: the root node and its height (null for a map
    // that never allocated).
    node::NodeRef<K, V> root_node() const { return root_.ref(); }

private:
    friend class VacantEntry<K, V>;
    friend class OccupiedEntry<K, V>;

    template <class Q>
    bool find(const Q& key, node::Handle<K, V>& h) const {
        if (root_.node == nullptr) return false;
        return detail::search_tree(root_.ref(), key, h);
    }
    template <class R>
    void init_range(R& r) const {
        r.length = length_;
        r.mods = &mods_;
        r.seen = mods_;
        if (root_.node != nullptr) detail::full_range(root_.ref(), r.front, r.back);
    }
    void remove_at(node::Handle<K, V> h, node::KVSlot<K, V>& kv) {
        bool emptied_internal_root = false;
        node::remove_kv_tracking(h, kv, emptied_internal_root);
        --length_;
        ++mods_;
        if (emptied_internal_root) root_.pop_internal_level();
    }
    static ::std::pair<K, V> take_pair(node::KVSlot<K, V>& kv) {
        ::std::pair<K, V> p(::std::move(*kv.k.get()), ::std::move(*kv.v.get()));
        kv.k.get()->~K();
        kv.v.get()->~V();
        return p;
    }
    IntoIter<K, V> take_all() {
        IntoIter<K, V> it;
        if (root_.node != nullptr) {
            detail::full_range(root_.ref(), it.front_, it.back_);
            it.length_ = length_;
            it.alive_ = true;
        }
        root_ = {};
        length_ = 0;
        ++mods_;
        return it;
    }

    node::Root<K, V> root_{};
    usize length_ = 0;
    u64 mods_ = 0;  // bumped by every structural change, for the iterator checks
};

template <class K, class V>
V& VacantEntry<K, V>::insert(V value, Location loc) {
    if (!has_key_) detail::entry_spent(loc);
    if constexpr (KELP_CHECK_ITERATORS) {
        if (map_->mods_ != seen_) detail::invalidated(loc);
    }
    // The node takes the pair by relocation: move the value out of the parameter first.
    core::ptr::Slot<V> v;
    ::new (static_cast<void*>(v.get())) V(::std::move(value));
    has_key_ = false;
    node::Handle<K, V> at = node::insert_recursing(pos_, key_.get(), v.get(), map_->root_);
    ++map_->length_;
    ++map_->mods_;
    return *at.val();
}

template <class K, class V>
node::Handle<K, V> OccupiedEntry<K, V>::pair(Location loc) const {
    if (!live_) detail::entry_spent(loc);
    if constexpr (KELP_CHECK_ITERATORS) {
        if (map_->mods_ != seen_) detail::invalidated(loc);
    }
    return kv_;
}

template <class K, class V>
::std::pair<K, V> OccupiedEntry<K, V>::remove_entry(Location loc) {
    node::Handle<K, V> h = pair(loc);
    live_ = false;
    node::KVSlot<K, V> kv;
    map_->remove_at(h, kv);
    return BTreeMap<K, V>::take_pair(kv);
}

template <class K, class V>
VacantEntry<K, V>& Entry<K, V>::vacant(Location loc) {
    if (occupied_) core::panicking::panic("called `Entry::vacant()` on an occupied entry", loc);
    return vac_;
}
template <class K, class V>
OccupiedEntry<K, V>& Entry<K, V>::occupied(Location loc) {
    if (!occupied_) core::panicking::panic("called `Entry::occupied()` on a vacant entry", loc);
    return occ_;
}

template <class K, class V>
BTreeMap<K, V> BTreeMap<K, V>::clone() const {
    BTreeMap out;
    for (auto [k, v] : *this) {
        // Keys arrive in order: each goes at the end, and a panicking copy leaves `out` valid.
        out.insert(detail::clone_value(k), detail::clone_value(v));
    }
    return out;
}

}  // namespace kelp::alloc::collections::btree::map

namespace kelp::core::fmt {
template <class K, class V>
    requires Implements<Debug, K> && Implements<Debug, V>
struct Debug<::kelp::alloc::collections::btree::map::BTreeMap<K, V>> {
    static Result fmt(const ::kelp::alloc::collections::btree::map::BTreeMap<K, V>& m, Formatter& f) {
        return DebugMap(f).entries(m).finish();
    }
};
}  // namespace kelp::core::fmt

namespace kelp {
using alloc::collections::btree::map::BTreeMap;
}  // namespace kelp
