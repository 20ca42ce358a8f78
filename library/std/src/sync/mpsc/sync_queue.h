// The queue of threads blocked in a synchronous channel, oldest first. Its nodes live in the
// blocked threads' own frames; the channel's lock guards the list.
#pragma once

#include "std/src/sync/mpsc/blocking.h"

namespace kelp::std::sync::mpsc::sync {

struct Node {
    Option<blocking::SignalToken> token;
    Node* next = nullptr;
};

class Queue {
public:
    constexpr Queue() = default;
    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;

    // Appends the caller's node with a new token pair and returns the waiting side. Panics as
    // `blocking::tokens()` (the node is then not linked).
    KELP_API blocking::WaitToken enqueue(Node* node);
    // Unlinks the oldest node and returns its token; none when empty. Panics with "called
    // `Option::unwrap()` on a `None` value" for a node without a token.
    KELP_API Option<blocking::SignalToken> dequeue();
    // Unlinks `node` if it is still linked; whether it was.
    KELP_API bool remove(Node* node);
    bool is_empty() const { return head_ == nullptr; }

private:
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
};

// Why a receive from the synchronous flavour failed. Debug "Empty" / "Disconnected".
enum class Failure : u8 { Empty, Disconnected };

}  // namespace kelp::std::sync::mpsc::sync

namespace kelp::core::fmt {
template <>
struct Debug<std::sync::mpsc::sync::Failure> {
    static Result fmt(std::sync::mpsc::sync::Failure f, Formatter& out) {
        return out.write_str(f == std::sync::mpsc::sync::Failure::Empty ? ::kelp::str("Empty") : ::kelp::str("Disconnected"));
    }
};
}  // namespace kelp::core::fmt
