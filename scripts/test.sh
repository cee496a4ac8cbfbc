#!/usr/bin/env bash
# Builds the plug-in and every test executable, then runs the whole suite
# headless. Expects the packages that scripts/setup.sh installs.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

build_dir=${VYR_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DVYR_BUILD_TESTS=ON
cmake --build "$build_dir" --parallel "$(nproc)"

# GUI tests need a display; Xvfb provides one without a screen.
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" --timeout 600
