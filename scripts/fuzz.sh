#!/usr/bin/env bash
# Fuzzes state restore with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer, built from the "fuzz" preset in
# CMakePresets.json. Usage: scripts/fuzz.sh [seconds] (default 60).
# Findings are written to build-fuzz/findings/; the run fails on any.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

seconds=${1:-60}
build_dir=${VYR_FUZZ_BUILD_DIR:-build-fuzz}

cmake --preset fuzz -B "$build_dir"
cmake --build "$build_dir" --target vyr_fuzz_state --parallel "$(nproc)"

corpus="$build_dir/corpus"
findings="$build_dir/findings"
mkdir -p "$corpus" "$findings"

# The working corpus grows in the build folder; the committed seeds (a real
# saved state) give the mutations the format to start from.
"$build_dir/tests/fuzz/vyr_fuzz_state" "$corpus" tests/fuzz/corpus -max_total_time="$seconds" -max_len=4096 \
    -artifact_prefix="$findings/" -print_final_stats=1 2>&1 | tail -n 30
