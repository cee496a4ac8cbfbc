#!/usr/bin/env bash
# Builds the plug-in and every test executable, then runs the whole suite
# headless. Expects the packages that scripts/setup.sh installs.
#
# The suites (one executable and one CTest label each): dsp, plugin, editor,
# host, render and install.
#
# VYR_SANITIZE selects an instrumented run, built and tested from the presets
# of the same name in CMakePresets.json, in a build directory of its own:
#   VYR_SANITIZE=address  every suite but install (the installed trees are the
#                         ordinary build's) under AddressSanitizer +
#                         UndefinedBehaviorSanitizer, leaks included, in
#                         build-asan (clang, shared with scripts/fuzz.sh)
#   VYR_SANITIZE=thread   the concurrency stress under ThreadSanitizer, in
#                         build-tsan
# Any sanitizer report fails the run. Each run builds in the folder its
# presets name, where `ctest --preset` finds it.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

preset=${VYR_SANITIZE:-release}
case "$preset" in
    release)
        build_dir=build
        targets=()
        ;;
    address)
        build_dir=build-asan
        # What the suites run, not the fuzz targets (scripts/fuzz.sh builds
        # those in the same tree) or the editor picture tool.
        targets=(--target vyr_tests_dsp vyr_tests_plugin vyr_tests_editor vyr_tests_host vyr_tests_render)
        ;;
    thread)
        build_dir=build-tsan
        # The concurrency stress lives with the editor tests (it opens the
        # editor on the message thread); nothing else needs building.
        targets=(--target vyr_tests_editor)
        ;;
    *)
        echo "VYR_SANITIZE must be empty, 'address' or 'thread' (got '$VYR_SANITIZE')" >&2
        exit 2
        ;;
esac

cmake --preset "$preset"
cmake --build "$build_dir" "${targets[@]}" --parallel "$(nproc)"

# The test preset of the same name holds the sanitizers' run-time options and
# which tests run. GUI tests need a display; Xvfb provides one without a
# screen.
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --preset "$preset" --parallel "$(nproc)"
