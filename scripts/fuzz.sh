#!/usr/bin/env bash
# Fuzzes with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer,
# built from the "fuzz" preset in CMakePresets.json. Two targets:
#   state  restoring saved state (tests/fuzz/StateFuzzer.cpp)
#   play   playing sessions, checked against the reference model
#          (tests/fuzz/PlayFuzzer.cpp)
# Usage: scripts/fuzz.sh [seconds] [state|play|all]   (defaults: 60, all)
# With "all" each target runs for the given seconds, one after the other.
# Findings are written to build-fuzz/findings/<target>/; the run fails on any.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

seconds=${1:-60}
which=${2:-all}
build_dir=${VYR_FUZZ_BUILD_DIR:-build-fuzz}

case "$which" in
    state | play) targets=("$which") ;;
    all) targets=(state play) ;;
    *)
        echo "usage: $0 [seconds] [state|play|all]" >&2
        exit 2
        ;;
esac

cmake --preset fuzz -B "$build_dir"
for target in "${targets[@]}"; do
    cmake --build "$build_dir" --target "vyr_fuzz_$target" --parallel "$(nproc)"
done

for target in "${targets[@]}"; do
    corpus="$build_dir/corpus/$target"
    findings="$build_dir/findings/$target"
    mkdir -p "$corpus" "$findings"

    # A slow input is a finding too: the longest session (the longest
    # release at the highest rate) takes under two seconds.
    options=(-max_len=4096)
    [ "$target" = play ] && options+=(-timeout=30)

    # The working corpus grows in the build folder; the committed seeds (a
    # real saved state, real ways of playing) give the mutations the format
    # to start from.
    echo "== vyr_fuzz_$target for $seconds s"
    "$build_dir/tests/fuzz/vyr_fuzz_$target" "$corpus" "tests/fuzz/corpus/$target" -max_total_time="$seconds" \
        "${options[@]}" -artifact_prefix="$findings/" -print_final_stats=1 2>&1 | tail -n 30
done
