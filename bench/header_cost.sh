#!/usr/bin/env bash
# What including kelp.h costs a C++ user, against {fmt}'s <fmt/format.h>: the median wall time of
# five `-fsyntax-only` compilations of a file that includes only the header, and the ratio.
# Usage: bench/header_cost.sh [compiler]   (default g++; runs are interleaved, so machine load
# affects both sides alike).
set -euo pipefail
cxx=${1:-${CXX:-g++}}
root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
echo '#include "kelp.h"' > "$tmp/kelp.cpp"
echo '#include <fmt/format.h>' > "$tmp/fmt.cpp"

seconds() {  # one compilation's wall time
    local start end
    start=$(date +%s.%N)
    "$cxx" -std=c++20 -fsyntax-only -I"$root/library" "$1"
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}
median() { sort -n | sed -n 3p; }

kelp=() fmt=()
for _ in 1 2 3 4 5; do
    kelp+=("$(seconds "$tmp/kelp.cpp")")
    fmt+=("$(seconds "$tmp/fmt.cpp")")
done
k=$(printf '%s\n' "${kelp[@]}" | median)
f=$(printf '%s\n' "${fmt[@]}" | median)
lines_k=$("$cxx" -std=c++20 -E -I"$root/library" "$tmp/kelp.cpp" | wc -l)
lines_f=$("$cxx" -std=c++20 -E "$tmp/fmt.cpp" | wc -l)
printf 'kelp.h        %6.3f s  %6d preprocessed lines\n' "$k" "$lines_k"
printf 'fmt/format.h  %6.3f s  %6d preprocessed lines\n' "$f" "$lines_f"
awk -v k="$k" -v f="$f" 'BEGIN { printf "ratio         %6.2f\n", k / f }'
# Wall times move with the machine's load; the instruction counts of one compilation do not.
if command -v perf > /dev/null && perf stat -x, -e instructions:u true > /dev/null 2>&1; then
    ins() { perf stat -x, -e instructions:u "$cxx" -std=c++20 -fsyntax-only -I"$root/library" "$1" 2>&1 >/dev/null | cut -d, -f1; }
    ik=$(ins "$tmp/kelp.cpp") if=$(ins "$tmp/fmt.cpp")
    awk -v k="$ik" -v f="$if" 'BEGIN { printf "instructions  %6.2f G / %.2f G, ratio %.2f\n", k / 1e9, f / 1e9, k / f }'
fi
