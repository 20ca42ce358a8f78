// The nodes of the ordered map's B-tree and the operations that keep it balanced: splitting on
// insertion, merging and stealing on removal, growing and shrinking at the root.
//
// A node holds up to CAPACITY key-value pairs in raw slots (the first `len` live); an internal node
// also holds len + 1 child pointers, each child pointing back at its parent and its position
// there. Every node but the root holds at least MIN_LEN pairs and all leaves are equally deep.
// Pairs are moved between slots by relocation, which cannot fail: the structural steps below
// never run user code, so no panic can leave a node half-updated. The panics here are internal
// consistency checks that valid trees never reach.
#pragma once

#include <new>

#include "alloc/src/alloc/alloc.h"
#include "core/src/panicking/panicking.h"
#include "core/src/ptr/ptr.h"

namespace kelp::alloc::collections::btree::node {

inline constexpr usize B = 6;
inline constexpr usize CAPACITY = 2 * B - 1;
inline constexpr usize MIN_LEN_AFTER_SPLIT = B - 1;
inline constexpr usize MIN_LEN = MIN_LEN_AFTER_SPLIT;
inline constexpr usize KV_IDX_CENTER = B - 1;
inline constexpr usize EDGE_IDX_LEFT_OF_CENTER = B - 1;
inline constexpr usize EDGE_IDX_RIGHT_OF_CENTER = B;

using core::ptr::relocate;
using core::ptr::relocate_n;
using core::ptr::relocate_overlapping;

template <class K, class V>
struct InternalNode;

template <class K, class V>
struct LeafNode {
    InternalNode<K, V>* parent;
    u16 parent_idx;
    u16 len;
    alignas(K) unsigned char key_bytes[CAPACITY * sizeof(K)];
    alignas(V) unsigned char val_bytes[CAPACITY * sizeof(V)];

    // Slot i, live or not.
    K* key_slot(usize i) { return reinterpret_cast<K*>(key_bytes) + i; }
    V* val_slot(usize i) { return reinterpret_cast<V*>(val_bytes) + i; }
    // The live pair i.
    K* key(usize i) { return ::std::launder(key_slot(i)); }
    V* val(usize i) { return ::std::launder(val_slot(i)); }
};

// Starts with the leaf part, so that a pointer to it is also a pointer to its leaf part.
template <class K, class V>
struct InternalNode {
    LeafNode<K, V> data;
    LeafNode<K, V>* edges[CAPACITY + 1];
};

// A fresh node without pairs or parent; allocation failure takes the allocation-error path.
template <class N>
N* allocate_node() {
    u8* p = __kelp_alloc(sizeof(N), alignof(N));
    if (p == nullptr) alloc::handle_alloc_error({sizeof(N), alignof(N)});
    return ::new (static_cast<void*>(p)) N;
}
template <class K, class V>
LeafNode<K, V>* new_leaf() {
    LeafNode<K, V>* n = allocate_node<LeafNode<K, V>>();
    n->parent = nullptr;
    n->parent_idx = 0;
    n->len = 0;
    return n;
}
template <class K, class V>
InternalNode<K, V>* new_internal() {
    InternalNode<K, V>* n = allocate_node<InternalNode<K, V>>();
    n->data.parent = nullptr;
    n->data.parent_idx = 0;
    n->data.len = 0;
    return n;
}

// Asks for the first lines of a node that a walk will reach soon (iteration visits the leaves in
// order, and they lie anywhere in memory).
template <class K, class V>
inline void prefetch_node(const LeafNode<K, V>* n) noexcept {
    constexpr usize lines = sizeof(LeafNode<K, V>) < 256 ? (sizeof(LeafNode<K, V>) + 63) / 64 : 4;
    for (usize i = 0; i < lines; ++i) __builtin_prefetch(reinterpret_cast<const char*>(n) + 64 * i);
}

// Frees a node (its pairs already moved out or dropped), leaf or internal by its height.
template <class K, class V>
void free_node(LeafNode<K, V>* n, usize height) noexcept {
    if (height == 0) {
        __kelp_dealloc(reinterpret_cast<u8*>(n), sizeof(LeafNode<K, V>), alignof(LeafNode<K, V>));
    } else {
        __kelp_dealloc(reinterpret_cast<u8*>(n), sizeof(InternalNode<K, V>), alignof(InternalNode<K, V>));
    }
}

// A node and its height (0 for a leaf).
template <class K, class V>
struct NodeRef {
    LeafNode<K, V>* node = nullptr;
    usize height = 0;

    InternalNode<K, V>* internal() const { return reinterpret_cast<InternalNode<K, V>*>(node); }
    usize len() const { return node->len; }
    LeafNode<K, V>*& edge(usize i) const { return internal()->edges[i]; }
    NodeRef descend(usize i) const { return {edge(i), height - 1}; }

    // Points children [first, last] back at this node.
    void correct_childrens_parent_links(usize first, usize last) const {
        for (usize i = first; i <= last; ++i) {
            LeafNode<K, V>* child = edge(i);
            child->parent = internal();
            child->parent_idx = static_cast<u16>(i);
        }
    }
    void correct_all_childrens_parent_links() const { correct_childrens_parent_links(0, len()); }
};

// A position in a node: an edge (0..=len) or a pair (0..len), by use.
template <class K, class V>
struct Handle {
    NodeRef<K, V> node;
    usize idx = 0;

    K* key() const { return node.node->key(idx); }
    V* val() const { return node.node->val(idx); }
    // The edges around pair `idx`, and the pairs around edge `idx`.
    Handle left_edge() const { return {node, idx}; }
    Handle right_edge() const { return {node, idx + 1}; }
    bool has_left_kv() const { return idx > 0; }
    bool has_right_kv() const { return idx < node.len(); }
    Handle left_kv() const { return {node, idx - 1}; }
    Handle right_kv() const { return {node, idx}; }
    Handle descend() const { return {node.descend(idx), 0}; }
};

// The parent's edge that points at `n`; false at the root.
template <class K, class V>
bool ascend(NodeRef<K, V> n, Handle<K, V>& out) {
    InternalNode<K, V>* p = n.node->parent;
    if (p == nullptr) return false;
    out = {{&p->data, n.height + 1}, n.node->parent_idx};
    return true;
}

template <class K, class V>
Handle<K, V> first_leaf_edge(NodeRef<K, V> n) {
    while (n.height > 0) n = n.descend(0);
    return {n, 0};
}
template <class K, class V>
Handle<K, V> last_leaf_edge(NodeRef<K, V> n) {
    while (n.height > 0) n = n.descend(n.len());
    return {n, n.len()};
}

// A pair taken out of the tree, held in raw storage until it is put somewhere.
template <class K, class V>
struct KVSlot {
    core::ptr::Slot<K> k;
    core::ptr::Slot<V> v;
};

// Where a full node splits when an edge is inserted at `edge_idx`: the index of the pair that
// moves up, and the part (left or right) and edge where the new item goes.
struct SplitPoint {
    usize middle;
    bool left;
    usize insert_idx;
};
inline SplitPoint splitpoint(usize edge_idx) {
    if (edge_idx < EDGE_IDX_LEFT_OF_CENTER) return {KV_IDX_CENTER - 1, true, edge_idx};
    if (edge_idx == EDGE_IDX_LEFT_OF_CENTER) return {KV_IDX_CENTER, true, edge_idx};
    if (edge_idx == EDGE_IDX_RIGHT_OF_CENTER) return {KV_IDX_CENTER, false, 0};
    return {KV_IDX_CENTER + 1, false, edge_idx - (KV_IDX_CENTER + 1 + 1)};
}

// The result of a split: the old node (left), the pair that moves up, the new node (right).
template <class K, class V>
struct SplitResult {
    NodeRef<K, V> left;
    KVSlot<K, V> kv;
    NodeRef<K, V> right;
};

// Puts a pair into a node with room, at pair index `idx`, shifting the later pairs right.
template <class K, class V>
void insert_pair_fit(LeafNode<K, V>* n, usize idx, K* k, V* v) {
    usize len = n->len;
    relocate_overlapping(n->key_slot(idx + 1), n->key_slot(idx), len - idx);
    relocate_overlapping(n->val_slot(idx + 1), n->val_slot(idx), len - idx);
    relocate(n->key_slot(idx), k);
    relocate(n->val_slot(idx), v);
    n->len = static_cast<u16>(len + 1);
}

// Moves pairs [m+1, len) (and, in an internal node, edges [m+1, len]) into a new node and takes
// pair m out. The new node is allocated before anything moves.
template <class K, class V>
void split_node(NodeRef<K, V> self, usize m, SplitResult<K, V>& out) {
    LeafNode<K, V>* n = self.node;
    NodeRef<K, V> right{self.height == 0 ? new_leaf<K, V>() : &new_internal<K, V>()->data, self.height};
    usize old_len = n->len;
    usize new_len = old_len - m - 1;
    relocate(out.kv.k.get(), n->key(m));
    relocate(out.kv.v.get(), n->val(m));
    relocate_n(right.node->key_slot(0), n->key_slot(m + 1), new_len);
    relocate_n(right.node->val_slot(0), n->val_slot(m + 1), new_len);
    right.node->len = static_cast<u16>(new_len);
    n->len = static_cast<u16>(m);
    if (self.height > 0) {
        for (usize i = 0; i <= new_len; ++i) right.edge(i) = self.edge(m + 1 + i);
        right.correct_all_childrens_parent_links();
    }
    out.left = self;
    out.right = right;
}

// Inserts a pair at leaf edge `edge`; splits the leaf when full. Returns the pair's new position
// and reports a split through `split`.
template <class K, class V>
Handle<K, V> leaf_insert(Handle<K, V> edge, K* k, V* v, SplitResult<K, V>& split, bool& did_split) {
    if (edge.node.len() < CAPACITY) {
        insert_pair_fit(edge.node.node, edge.idx, k, v);
        did_split = false;
        return edge;
    }
    SplitPoint sp = splitpoint(edge.idx);
    split_node(edge.node, sp.middle, split);
    NodeRef<K, V> target = sp.left ? split.left : split.right;
    insert_pair_fit(target.node, sp.insert_idx, k, v);
    did_split = true;
    return {target, sp.insert_idx};
}

// Inserts a pair and the edge to its right at edge `idx` of an internal node with room.
template <class K, class V>
void internal_insert_fit(NodeRef<K, V> self, usize idx, K* k, V* v, NodeRef<K, V> edge) {
    usize len = self.len();
    insert_pair_fit(self.node, idx, k, v);
    for (usize i = len + 1; i > idx + 1; --i) self.edge(i) = self.edge(i - 1);
    self.edge(idx + 1) = edge.node;
    self.correct_childrens_parent_links(idx + 1, len + 1);
}

// Inserts a pair and the edge to its right at edge `idx` of an internal node; splits when full.
template <class K, class V>
bool internal_insert(NodeRef<K, V> self, usize idx, K* k, V* v, NodeRef<K, V> edge, SplitResult<K, V>& split) {
    if (edge.height != self.height - 1) core::panicking::panic("assertion failed: edge.height == self.node.height - 1");
    if (self.len() < CAPACITY) {
        internal_insert_fit(self, idx, k, v, edge);
        return false;
    }
    SplitPoint sp = splitpoint(idx);
    split_node(self, sp.middle, split);
    internal_insert_fit(sp.left ? split.left : split.right, sp.insert_idx, k, v, edge);
    return true;
}

// The tree's root: a node and its height, owned by the map.
template <class K, class V>
struct Root {
    LeafNode<K, V>* node = nullptr;
    usize height = 0;

    NodeRef<K, V> ref() const { return {node, height}; }

    // Puts a new internal node above the root, with the old root as its first child.
    NodeRef<K, V> push_internal_level() {
        InternalNode<K, V>* n = new_internal<K, V>();
        n->edges[0] = node;
        node = &n->data;
        ++height;
        NodeRef<K, V> r = ref();
        r.correct_childrens_parent_links(0, 0);
        return r;
    }
    // Makes the first child of an emptied internal root the new root and frees the old one.
    void pop_internal_level() {
        if (!(height > 0)) core::panicking::panic("assertion failed: self.height > 0");
        LeafNode<K, V>* top = node;
        node = ref().edge(0);
        --height;
        node->parent = nullptr;
        free_node(top, height + 1);
    }
};

// Appends a pair and the edge to its right at the end of an internal node with room.
template <class K, class V>
void push(NodeRef<K, V> self, K* k, V* v, NodeRef<K, V> edge) {
    if (edge.height != self.height - 1) core::panicking::panic("assertion failed: edge.height == self.height - 1");
    usize idx = self.len();
    if (!(idx < CAPACITY)) core::panicking::panic("assertion failed: idx < CAPACITY");
    relocate(self.node->key_slot(idx), k);
    relocate(self.node->val_slot(idx), v);
    self.node->len = static_cast<u16>(idx + 1);
    self.edge(idx + 1) = edge.node;
    self.correct_childrens_parent_links(idx + 1, idx + 1);
}

// Inserts a pair at a leaf edge, splitting upwards as far as needed and growing a new root when
// the old one splits. Returns the pair's position.
template <class K, class V>
Handle<K, V> insert_recursing(Handle<K, V> edge, K* k, V* v, Root<K, V>& root) {
    SplitResult<K, V> split;
    bool did_split;
    Handle<K, V> pos = leaf_insert(edge, k, v, split, did_split);
    while (did_split) {
        Handle<K, V> parent;
        if (!split.left.node->parent) {
            NodeRef<K, V> r = root.push_internal_level();
            push(r, split.kv.k.get(), split.kv.v.get(), split.right);
            break;
        }
        ascend(split.left, parent);
        SplitResult<K, V> next;
        did_split = internal_insert(parent.node, parent.idx, split.kv.k.get(), split.kv.v.get(), split.right, next);
        if (did_split) {
            split.left = next.left;
            split.right = next.right;
            relocate(split.kv.k.get(), next.kv.k.get());
            relocate(split.kv.v.get(), next.kv.v.get());
        }
    }
    return pos;
}

// Two adjacent siblings and the parent pair between them.
template <class K, class V>
struct BalancingContext {
    Handle<K, V> parent;  // the pair between the children
    NodeRef<K, V> left_child;
    NodeRef<K, V> right_child;

    bool can_merge() const { return left_child.len() + 1 + right_child.len() <= CAPACITY; }

    // Moves the parent pair and all of the right child into the left child, removes the pair and
    // the edge to the right child from the parent, and frees the right child. Returns the parent.
    NodeRef<K, V> do_merge() {
        NodeRef<K, V> parent_node = parent.node;
        usize parent_idx = parent.idx;
        usize old_parent_len = parent_node.len();
        NodeRef<K, V> left = left_child, right = right_child;
        usize old_left_len = left.len(), right_len = right.len();
        usize new_left_len = old_left_len + 1 + right_len;
        if (!(new_left_len <= CAPACITY)) core::panicking::panic("assertion failed: new_left_len <= CAPACITY");

        LeafNode<K, V>* p = parent_node.node;
        relocate(left.node->key_slot(old_left_len), p->key(parent_idx));
        relocate(left.node->val_slot(old_left_len), p->val(parent_idx));
        relocate_overlapping(p->key_slot(parent_idx), p->key_slot(parent_idx + 1), old_parent_len - parent_idx - 1);
        relocate_overlapping(p->val_slot(parent_idx), p->val_slot(parent_idx + 1), old_parent_len - parent_idx - 1);
        relocate_n(left.node->key_slot(old_left_len + 1), right.node->key_slot(0), right_len);
        relocate_n(left.node->val_slot(old_left_len + 1), right.node->val_slot(0), right_len);
        left.node->len = static_cast<u16>(new_left_len);

        for (usize i = parent_idx + 1; i < old_parent_len; ++i) parent_node.edge(i) = parent_node.edge(i + 1);
        p->len = static_cast<u16>(old_parent_len - 1);
        parent_node.correct_childrens_parent_links(parent_idx + 1, old_parent_len - 1);

        if (parent_node.height > 1) {
            for (usize i = 0; i <= right_len; ++i) left.edge(old_left_len + 1 + i) = right.edge(i);
            left.correct_childrens_parent_links(old_left_len + 1, new_left_len);
        }
        free_node(right.node, right.height);
        return parent_node;
    }
    NodeRef<K, V> merge_tracking_parent() { return do_merge(); }
    NodeRef<K, V> merge_tracking_child() {
        NodeRef<K, V> left = left_child;
        do_merge();
        return left;
    }
    // Merges and returns where an edge of one child (`in_left` says which) ends up.
    Handle<K, V> merge_tracking_child_edge(bool in_left, usize idx) {
        usize old_left_len = left_child.len(), right_len = right_child.len();
        if (!(in_left ? idx <= old_left_len : idx <= right_len))
            core::panicking::panic("assertion failed: tracked edge index <= length of its node");
        NodeRef<K, V> child = merge_tracking_child();
        return {child, in_left ? idx : old_left_len + 1 + idx};
    }

    // Moves `count` pairs from the left child through the parent into the right child.
    void bulk_steal_left(usize count) {
        NodeRef<K, V> left = left_child, right = right_child;
        usize old_left_len = left.len(), old_right_len = right.len();
        if (!(old_right_len + count <= CAPACITY)) core::panicking::panic("assertion failed: old_right_len + count <= CAPACITY");
        if (!(old_left_len >= count)) core::panicking::panic("assertion failed: old_left_len >= count");
        usize new_left_len = old_left_len - count, new_right_len = old_right_len + count;
        LeafNode<K, V>*l = left.node, *r = right.node, *p = parent.node.node;

        relocate_overlapping(r->key_slot(count), r->key_slot(0), old_right_len);
        relocate_overlapping(r->val_slot(count), r->val_slot(0), old_right_len);
        relocate_n(r->key_slot(0), l->key_slot(new_left_len + 1), count - 1);
        relocate_n(r->val_slot(0), l->val_slot(new_left_len + 1), count - 1);
        relocate(r->key_slot(count - 1), p->key(parent.idx));
        relocate(r->val_slot(count - 1), p->val(parent.idx));
        relocate(p->key_slot(parent.idx), l->key(new_left_len));
        relocate(p->val_slot(parent.idx), l->val(new_left_len));
        l->len = static_cast<u16>(new_left_len);
        r->len = static_cast<u16>(new_right_len);

        if (left.height > 0 && right.height > 0) {
            for (usize i = old_right_len + 1; i-- > 0;) right.edge(i + count) = right.edge(i);
            for (usize i = 0; i < count; ++i) right.edge(i) = left.edge(new_left_len + 1 + i);
            right.correct_childrens_parent_links(0, new_right_len);
        } else if (left.height > 0 || right.height > 0) {
            core::panicking::panic("internal error: entered unreachable code");
        }
    }

    // Moves `count` pairs from the right child through the parent into the left child.
    void bulk_steal_right(usize count) {
        NodeRef<K, V> left = left_child, right = right_child;
        usize old_left_len = left.len(), old_right_len = right.len();
        if (!(old_left_len + count <= CAPACITY)) core::panicking::panic("assertion failed: old_left_len + count <= CAPACITY");
        if (!(old_right_len >= count)) core::panicking::panic("assertion failed: old_right_len >= count");
        usize new_left_len = old_left_len + count, new_right_len = old_right_len - count;
        LeafNode<K, V>*l = left.node, *r = right.node, *p = parent.node.node;

        relocate(l->key_slot(old_left_len), p->key(parent.idx));
        relocate(l->val_slot(old_left_len), p->val(parent.idx));
        relocate(p->key_slot(parent.idx), r->key(count - 1));
        relocate(p->val_slot(parent.idx), r->val(count - 1));
        relocate_n(l->key_slot(old_left_len + 1), r->key_slot(0), count - 1);
        relocate_n(l->val_slot(old_left_len + 1), r->val_slot(0), count - 1);
        relocate_overlapping(r->key_slot(0), r->key_slot(count), new_right_len);
        relocate_overlapping(r->val_slot(0), r->val_slot(count), new_right_len);
        l->len = static_cast<u16>(new_left_len);
        r->len = static_cast<u16>(new_right_len);

        if (left.height > 0 && right.height > 0) {
            for (usize i = 0; i < count; ++i) left.edge(old_left_len + 1 + i) = right.edge(i);
            for (usize i = 0; i <= new_right_len; ++i) right.edge(i) = right.edge(i + count);
            left.correct_childrens_parent_links(old_left_len + 1, new_left_len);
            right.correct_childrens_parent_links(0, new_right_len);
        } else if (left.height > 0 || right.height > 0) {
            core::panicking::panic("internal error: entered unreachable code");
        }
    }

    // Steals one pair; returns where the tracked edge of the receiving child ends up.
    Handle<K, V> steal_left(usize track_right_edge_idx) {
        bulk_steal_left(1);
        return {right_child, 1 + track_right_edge_idx};
    }
    Handle<K, V> steal_right(usize track_left_edge_idx) {
        bulk_steal_right(1);
        return {left_child, track_left_edge_idx};
    }
};

// The sibling to rebalance a non-root node with: the left one when there is one, else the right.
// False at the root.
template <class K, class V>
bool choose_parent_kv(NodeRef<K, V> self, BalancingContext<K, V>& ctx, bool& is_left) {
    Handle<K, V> parent_edge;
    if (!ascend(self, parent_edge)) return false;
    if (parent_edge.has_left_kv()) {
        Handle<K, V> kv = parent_edge.left_kv();
        ctx = {kv, kv.node.descend(kv.idx), self};
        is_left = true;
        return true;
    }
    if (parent_edge.has_right_kv()) {
        Handle<K, V> kv = parent_edge.right_kv();
        ctx = {kv, self, kv.node.descend(kv.idx + 1)};
        is_left = false;
        return true;
    }
    core::panicking::panic("internal error: entered unreachable code: empty internal node");
}

// Restores the minimum fill of an internal node that a merge below shrank, and of its ancestors
// in turn. False when the root was left without pairs (the caller then pops it).
template <class K, class V>
bool fix_node_and_affected_ancestors(NodeRef<K, V> self) {
    for (;;) {
        usize len = self.len();
        if (len >= MIN_LEN) return true;
        BalancingContext<K, V> ctx;
        bool is_left;
        if (!choose_parent_kv(self, ctx, is_left)) return len > 0;
        if (ctx.can_merge()) {
            self = ctx.merge_tracking_parent();
            continue;
        }
        if (is_left) {
            ctx.bulk_steal_left(MIN_LEN - len);
        } else {
            ctx.bulk_steal_right(MIN_LEN - len);
        }
        return true;
    }
}

// Takes pair `kv` of a leaf out into `out`, rebalancing as needed. Returns the leaf edge where the
// pair was; sets `emptied_internal_root` when the root is left without pairs.
template <class K, class V>
Handle<K, V> remove_leaf_kv(Handle<K, V> kv, KVSlot<K, V>& out, bool& emptied_internal_root) {
    LeafNode<K, V>* n = kv.node.node;
    usize len = n->len;
    relocate(out.k.get(), n->key(kv.idx));
    relocate(out.v.get(), n->val(kv.idx));
    relocate_overlapping(n->key_slot(kv.idx), n->key_slot(kv.idx + 1), len - kv.idx - 1);
    relocate_overlapping(n->val_slot(kv.idx), n->val_slot(kv.idx + 1), len - kv.idx - 1);
    n->len = static_cast<u16>(len - 1);
    Handle<K, V> pos{kv.node, kv.idx};
    if (len - 1 < MIN_LEN) {
        BalancingContext<K, V> ctx;
        bool is_left;
        if (choose_parent_kv(pos.node, ctx, is_left)) {
            if (is_left) {
                pos = ctx.can_merge() ? ctx.merge_tracking_child_edge(false, pos.idx) : ctx.steal_left(pos.idx);
            } else {
                pos = ctx.can_merge() ? ctx.merge_tracking_child_edge(true, pos.idx) : ctx.steal_right(pos.idx);
            }
            // Only a merge shrinks the parent; fix it and whatever that shrinks in turn.
            Handle<K, V> parent;
            if (ascend(pos.node, parent) && !fix_node_and_affected_ancestors(parent.node))
                emptied_internal_root = true;
        }
    }
    return pos;
}

// The pair right of a leaf edge, ascending as needed; false past the last pair.
template <class K, class V>
bool next_kv(Handle<K, V> edge, Handle<K, V>& out) {
    while (edge.idx >= edge.node.len()) {
        if (!ascend(edge.node, edge)) return false;
    }
    out = edge;
    return true;
}

// Takes pair `kv` out of the tree into `out`. A pair of an internal node is replaced by its
// in-order predecessor, which is removed from its leaf instead.
template <class K, class V>
void remove_kv_tracking(Handle<K, V> kv, KVSlot<K, V>& out, bool& emptied_internal_root) {
    if (kv.node.height == 0) {
        remove_leaf_kv(kv, out, emptied_internal_root);
        return;
    }
    Handle<K, V> leaf_edge = last_leaf_edge(kv.node.descend(kv.idx));
    KVSlot<K, V> pred;
    Handle<K, V> hole = remove_leaf_kv(leaf_edge.left_kv(), pred, emptied_internal_root);
    // Rebalancing may have moved the pair; it is the first one right of the hole.
    Handle<K, V> internal;
    if (!next_kv(hole, internal)) core::panicking::panic("internal error: entered unreachable code");
    relocate(out.k.get(), internal.key());
    relocate(out.v.get(), internal.val());
    relocate(internal.node.node->key_slot(internal.idx), pred.k.get());
    relocate(internal.node.node->val_slot(internal.idx), pred.v.get());
}

}  // namespace kelp::alloc::collections::btree::node
