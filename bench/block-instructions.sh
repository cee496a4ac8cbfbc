#!/usr/bin/env bash
# Counts the instructions of the in-process benchmark's blocks under callgrind
# and compares them with the figures committed beside this script: more than
# 2 % over any of them fails. Instruction counts are the same on every run
# however busy the machine is, which time on a shared machine is not.
#
# Valgrind has no AVX-512, so the vector kernels it counts are the AVX2 ones.
# The figures belong to the release preset's compiler and flags.
#
# Usage: bench/block-instructions.sh PROGRAM [--update]
#   PROGRAM   the built vyr_counted_blocks
#   --update  write this build's figures as the new baseline (a change that
#             moves them commits the new file, with old and new in its message)
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 || ( $# -eq 2 && $2 != --update ) ]]; then
    echo "usage: $0 PROGRAM [--update]" >&2
    exit 2
fi

program=$1
update=${2:-}
baseline="$(cd "$(dirname "$0")" && pwd)/block-instructions.baseline"
blocks=100
block_size=512
allowed_percent=2

if ! command -v valgrind >/dev/null; then
    echo "$0: valgrind is not installed (scripts/setup.sh installs it)" >&2
    exit 1
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

declare -A counted
for case in rest one eight events; do
    out="$scratch/$case.out"
    status=0
    valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no \
        --toggle-collect=vyr_counted_blocks "$program" "$case" "$blocks" >"$scratch/$case.log" 2>&1 || status=$?
    if ((status == 77)); then
        grep -v '^==' "$scratch/$case.log" >&2
        exit 77 # nothing to compare on this processor: CTest reports a skip
    fi
    if ((status != 0)); then
        echo "$0: $program $case failed under callgrind:" >&2
        tail -20 "$scratch/$case.log" >&2
        exit 1
    fi
    total=$(awk '$1 == "totals:" || $1 == "summary:" { print $2; exit }' "$out")
    counted[$case]=$((total / blocks))
done

if [[ $update == --update ]]; then
    {
        echo "# Instructions per 512-sample stereo block of the in-process benchmark's cases,"
        echo "# counted by bench/block-instructions.sh (AVX2 kernels, release preset)."
        for case in rest one eight events; do
            echo "$case ${counted[$case]}"
        done
    } >"$baseline"
    echo "Wrote $baseline"
fi

echo "Instructions per ${block_size}-sample stereo block (AVX2 kernels: valgrind has no AVX-512)"
printf '%-8s %12s %12s %10s %14s\n' case baseline now change "per sample"
failed=0
for case in rest one eight events; do
    before=$(awk -v c="$case" '$1 == c { print $2 }' "$baseline")
    now=${counted[$case]}
    if [[ -z $before ]]; then
        echo "$0: $baseline has no figure for $case" >&2
        exit 1
    fi
    change=$(awk -v a="$before" -v b="$now" 'BEGIN { printf "%+.2f%%", 100 * (b - a) / a }')
    per_sample=$(awk -v b="$now" -v n="$block_size" 'BEGIN { printf "%.1f", b / n }')
    printf '%-8s %12d %12d %10s %14s\n' "$case" "$before" "$now" "$change" "$per_sample"
    if ((now * 100 > before * (100 + allowed_percent))); then
        failed=1
    fi
done

if ((failed)); then
    echo "More than ${allowed_percent} % over the baseline. If the cost is meant, run $0 PROGRAM --update and give" \
        "the old and new figures in the commit message." >&2
    exit 1
fi
