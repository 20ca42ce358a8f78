// Vec against ::std::vector under random editing: elements that move as bytes (int) and elements
// that must be moved one by one (DropBomb), with every value's drop and every block checked.
#include <random>
#include <vector>

#include "support/panic_safety.h"

using namespace kelp::prelude;
using kelp_test::DropBomb;

namespace {

int value_of(int x) { return x; }
int value_of(const DropBomb& b) { return b.value(); }

// The length check comes first, so the loop can index v up to the model's size without an
// out-of-bounds panic hiding the real mismatch. The first difference ends the comparison, and step
// tells where in the seed's sequence it appeared.
template <class T>
::testing::AssertionResult same(const Vec<T>& v, const ::std::vector<int>& model, int step) {
    if (v.len() != model.size())
        return ::testing::AssertionFailure() << "step " << step << ": len " << v.len() << ", model " << model.size();
    for (usize i = 0; i < model.size(); ++i)
        if (value_of(v[i]) != model[i])
            return ::testing::AssertionFailure() << "step " << step << ": [" << i << "] is " << value_of(v[i])
                                                 << ", model " << model[i];
    return ::testing::AssertionSuccess();
}

template <class T>
void run_model(u32 seed) {
    ::std::mt19937 rng(seed);
    // Yields 0 to n - 1. n must not be zero because of the modulo, so callers pass size + 1 or
    // first check that the model has elements.
    auto below = [&](usize n) { return static_cast<usize>(rng() % n); };
    Vec<T> v;
    ::std::vector<int> model;
    int next = 0;
    for (int step = 0; step < 3000; ++step) {
        // Four of the ten outcomes push, which lets the vectors grow although others pop, remove,
        // truncate and filter.
        switch (below(10)) {
            case 8:
            case 9:
            case 0:
            case 1:
                v.push(T(next));
                model.push_back(next++);
                break;
            case 2: {
                Option<T> got = v.pop();
                ASSERT_EQ(got.is_some(), !model.empty());
                if (got.is_some()) {
                    EXPECT_EQ(value_of(*got), model.back());
                    model.pop_back();
                }
                break;
            }
            case 3: {
                usize at = below(model.size() + 1);
                v.insert(at, T(next));
                model.insert(model.begin() + static_cast<ptrdiff_t>(at), next++);
                break;
            }
            case 4:
                if (!model.empty()) {
                    usize at = below(model.size());
                    EXPECT_EQ(value_of(v.remove(at)), model[at]);
                    model.erase(model.begin() + static_cast<ptrdiff_t>(at));
                }
                break;
            case 5: {
                // The amount subtracted from size + 1 is capped so that the unsigned result cannot
                // wrap. With 5 elements the targets are 6, 5, 4 and 3, where 6 lies past the end
                // and must change nothing. With no elements they are 1 and 0.
                usize to = model.size() + 1 - ::std::min(model.size() + 1, below(4));
                v.truncate(to);
                // resize would append zeros for a target beyond the length, where truncate has to
                // leave the vector alone.
                if (to < model.size()) model.resize(to);
                break;
            }
            case 6: {
                // Copies of a run of our own elements.
                usize from = below(model.size() + 1), n = ::std::min<usize>(below(model.size() - from + 1), 8);
                v.extend_from_slice(v.as_slice().subspan(from, n));
                model.insert(model.end(), model.begin() + static_cast<ptrdiff_t>(from),
                             model.begin() + static_cast<ptrdiff_t>(from + n));
                break;
            }
            case 7: {
                // m runs from 5 to 9. retain keeps what its predicate accepts while erase_if
                // deletes what its own accepts, hence the opposite tests.
                int m = static_cast<int>(below(5)) + 5;
                v.retain([m](const T& x) { return value_of(x) % m != 0; });
                ::std::erase_if(model, [m](int x) { return x % m == 0; });
                break;
            }
        }
        ASSERT_TRUE(same(v, model, step));
    }
}

TEST(VecModel, RandomEditsMatchStdVector) {
    for (u32 seed : {1u, 2u, 3u}) run_model<int>(seed);
    kelp_test::CountingAllocator counting;
    DropBomb::arm(0);
    for (u32 seed : {4u, 5u, 6u}) run_model<DropBomb>(seed);
    // Each Vec is local to run_model, so by now its elements must all have been dropped.
    EXPECT_EQ(DropBomb::live(), 0);
    EXPECT_EQ(DropBomb::double_drops(), 0u);
    EXPECT_TRUE(counting.balanced());
}

}  // namespace
