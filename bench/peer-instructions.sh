#!/usr/bin/env bash
# Our LV2 beside Debian's mda JX10 and the do-nothing floor instrument, in
# instructions rather than time: each is hosted by vyr_bench_peer exactly as
# in the timed comparison, set up the same way, and callgrind counts only the
# blocks played inside vyr_peer_counted_blocks(), so loading and start-up are
# left out. Counts are the same on every run however busy the machine is.
#
# Valgrind has no AVX-512, so our vector kernels are counted at AVX2.
#
# Usage: bench/peer-instructions.sh PROGRAM [BLOCKS]
#   PROGRAM  the built vyr_bench_peer (cmake --preset bench)
#   BLOCKS   512-sample blocks counted per figure (default 200)
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 ]]; then
    echo "usage: $0 PROGRAM [BLOCKS]" >&2
    exit 2
fi

program=$1
blocks=${2:-200}
block_size=512

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

per_sample() { # contender case
    local out="$scratch/$1-$2.out"
    if ! valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no \
        --toggle-collect=vyr_peer_counted_blocks "$program" --count "$1" --only "$2" --blocks "$blocks" \
        >"$scratch/$1-$2.log" 2>&1; then
        echo "$0: $program --count $1 --only $2 failed under callgrind:" >&2
        tail -20 "$scratch/$1-$2.log" >&2
        exit 1
    fi
    awk -v n=$((blocks * block_size)) '$1 == "totals:" || $1 == "summary:" { printf "%.0f", $2 / n; exit }' "$out"
}

echo "Instructions per stereo sample, 48 kHz, ${block_size}-sample blocks, ${blocks} blocks a figure" \
    "(our kernels at AVX2: valgrind has no AVX-512)"
printf '%-14s %10s %10s %10s %14s\n' "notes held" "REZUDO" "mda JX10" "floor" "JX10 / REZUDO"
for case in rest one eight; do
    ours=$(per_sample rezudo "$case")
    peer=$(per_sample jx10 "$case")
    floor=$(per_sample floor "$case")
    ratio=$(awk -v a="$peer" -v b="$ours" 'BEGIN { printf "%.2fx", a / b }')
    printf '%-14s %10s %10s %10s %14s\n' "$case" "$ours" "$peer" "$floor" "$ratio"
done
echo "JX10 / REZUDO above 1 means ours executes fewer instructions."
