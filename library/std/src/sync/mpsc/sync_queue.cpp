/*
 * Links nodes owned by their callers into a first-in, first-out list; remove returns false for one
 * that dequeue already unlinked.
 */
#include "std/src/sync/mpsc/sync_queue.h"

namespace kelp::std::sync::mpsc::sync {

blocking::WaitToken Queue::enqueue(Node* node) {
    auto [wait, signal] = blocking::tokens();
    node->token = ::std::move(signal);
    node->next = nullptr;
    if (tail_ == nullptr)
        head_ = node;
    else
        tail_->next = node;
    tail_ = node;
    return ::std::move(wait);
}

Option<blocking::SignalToken> Queue::dequeue() {
    Node* node = head_;
    if (node == nullptr) return None;
    head_ = node->next;
    // Emptying the list must clear both ends, or the next enqueue would write through a node whose
    // frame may be gone.
    if (head_ == nullptr) tail_ = nullptr;
    node->next = nullptr;
    return node->token.take().unwrap();
}

bool Queue::remove(Node* node) {
    Node* prev = nullptr;
    for (Node* cur = head_; cur != nullptr; prev = cur, cur = cur->next) {
        if (cur != node) continue;
        if (prev == nullptr)
            head_ = cur->next;
        else
            prev->next = cur->next;
        // With A then B queued, removing B makes A the tail; removing a sole node leaves null.
        if (tail_ == cur) tail_ = prev;
        cur->next = nullptr;
        return true;
    }
    return false;
}

}  // namespace kelp::std::sync::mpsc::sync
