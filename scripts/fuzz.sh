#!/usr/bin/env bash
# Fuzzes with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer,
# built from the "address" preset in CMakePresets.json: the same clang tree
# as `VYR_SANITIZE=address scripts/test.sh`, whose objects it reuses. Three
# targets:
#   state  restoring saved state (tests/fuzz/StateFuzzer.cpp)
#   play   playing sessions, checked against the reference model
#          (tests/fuzz/PlayFuzzer.cpp)
#   midi   MIDI files read as rezudo-render reads them, cut into its blocks
#          and played through this tree's own VST3 and LV2 bundles, loaded
#          in-process (tests/fuzz/MidiFileFuzzer.cpp); building it builds
#          both bundles
# Usage: scripts/fuzz.sh [seconds] [state|play|midi|all]   (defaults: 60, all)
# With "all" each target runs for the given seconds, as many at once as the
# machine has cores.
# Findings are written to build-asan/findings/<target>/; the run fails on any.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

seconds=${1:-60}
which=${2:-all}
build_dir=${VYR_FUZZ_BUILD_DIR:-build-asan}

case "$which" in
    state | play | midi) targets=("$which") ;;
    all) targets=(state play midi) ;;
    *)
        echo "usage: $0 [seconds] [state|play|midi|all]" >&2
        exit 2
        ;;
esac

# Leaks in framework and system code only, as the sanitizer runs of the test
# suite know them (the MIDI target loads the LV2 bundle through lilv, which
# leaks a block when a search path is set).
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"

cmake --preset address -B "$build_dir"
cmake --build "$build_dir" --target "${targets[@]/#/vyr_fuzz_}" --parallel "$(nproc)"

fuzz() { # target
    local target=$1
    local corpus="$build_dir/corpus/$target"
    local findings="$build_dir/findings/$target"
    mkdir -p "$corpus" "$findings"

    # A slow input is a finding too: the longest session (the longest
    # release at the highest rate) takes under two seconds, and the longest
    # file the MIDI target plays (4 s of audio at 8 kHz, through both
    # bundles) some 30 ms. 4 KiB holds a MIDI file of a thousand events.
    local options=(-max_len=4096)
    case "$target" in
        play | midi) options+=(-timeout=30) ;;
    esac

    # The working corpus grows in the build folder; the committed seeds (a
    # real saved state, real ways of playing, MIDI files as other programs
    # write them) give the mutations the format to start from. The whole
    # output goes to a log beside the findings.
    "$build_dir/tests/fuzz/vyr_fuzz_$target" "$corpus" "tests/fuzz/corpus/$target" -max_total_time="$seconds" \
        "${options[@]}" -artifact_prefix="$findings/" -print_final_stats=1 > "$build_dir/findings/$target.log" 2>&1
}

# A target fuzzes on one thread, so as many run at once as there
# are cores, each for the whole time it is given.
declare -A status
for ((first = 0; first < ${#targets[@]}; first += $(nproc))); do
    declare -A running=()
    for target in "${targets[@]:first:$(nproc)}"; do
        echo "== vyr_fuzz_$target for $seconds s"
        fuzz "$target" &
        running[$target]=$!
    done
    for target in "${!running[@]}"; do
        status[$target]=0
        wait "${running[$target]}" || status[$target]=$?
    done
    unset running
done

# A sanitizer's report ends in a table of shadow memory longer than the
# statistics shown, so on a finding what it is and the top of its stack are
# picked out of the log and shown first.
failed=0
for target in "${targets[@]}"; do
    log="$build_dir/findings/$target.log"
    echo "== vyr_fuzz_$target"
    if [ "${status[$target]}" -ne 0 ]; then
        grep -E '^vyr_fuzz_[a-z]+: ' "$log" | grep -v ' loaded and prepared in ' || true
        awk '/==[0-9]+== ?ERROR/ { shown = 1 } shown && /^$/ { exit } shown' "$log" | head -n 16
        grep -E '^SUMMARY|Test unit written' "$log" || true
        echo "vyr_fuzz_$target failed (exit ${status[$target]}); the whole output is in $log" >&2
        failed=${status[$target]}
    else
        tail -n 30 "$log"
    fi
done
exit "$failed"
