// Advances scatter/gather slices through the library's exported entry points, as a program
// linked only against the shared library does. Prints the slices left after each step.
#include <time.h>

#include <cstdio>

#include "kelp.h"

using namespace kelp::prelude;
namespace io = kelp::std::io;

namespace {
void show(std::span<const io::IoSlice> slices) {
    for (const io::IoSlice& s : slices) std::printf("[%.*s]", static_cast<int>(s.len()), s.as_slice().data());
    std::printf("\n");
}
std::span<const u8> bytes(const char* s) { return {reinterpret_cast<const u8*>(s), __builtin_strlen(s)}; }
}  // namespace

int main() {
    io::IoSlice slices[3] = {io::IoSlice(bytes("ab")), io::IoSlice(bytes("")), io::IoSlice(bytes("cde"))};
    std::span<io::IoSlice> rest = io::IoSlice::advance(slices, 3);
    show(rest);
    rest[0].advance(1);
    show(rest);

    u8 buf[4] = {'w', 'x', 'y', 'z'};
    io::IoSliceMut in[2] = {io::IoSliceMut(std::span<u8>(buf, 1)), io::IoSliceMut(std::span<u8>(buf + 1, 3))};
    std::span<io::IoSliceMut> left = io::IoSliceMut::advance(in, 2);
    left[0].advance(1);
    std::printf("%zu %c\n", left[0].len(), left[0].as_slice()[0]);

    auto t = kelp::std::sys::unix::time::Timespec::now(CLOCK_MONOTONIC);
    std::printf("%s\n", t.tv_nsec >= 0 && t.tv_nsec < 1'000'000'000 ? "clock ok" : "clock bad");
    return 0;
}
