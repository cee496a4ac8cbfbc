#!/usr/bin/env bash
# Builds the plug-in and every test executable, then runs the whole suite
# headless. Expects the packages that scripts/setup.sh installs.
#
# The suites (one executable and one CTest label each): dsp, plugin, editor,
# host, render and install.
#
# VYR_SANITIZE selects an instrumented run, built from the preset of the same
# name in CMakePresets.json, in a build directory of its own:
#   VYR_SANITIZE=address  every suite but install (the installed trees are the
#                         ordinary build's) under AddressSanitizer +
#                         UndefinedBehaviorSanitizer, leaks included, in
#                         build-asan
#   VYR_SANITIZE=thread   the concurrency stress under ThreadSanitizer, in
#                         build-tsan
# Any sanitizer report fails the run. VYR_BUILD_DIR overrides the directory.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

sanitize=${VYR_SANITIZE:-}
targets=()
ctest_args=()

case "$sanitize" in
    "")
        preset=release
        build_dir=${VYR_BUILD_DIR:-build}
        ;;
    address)
        preset=address
        build_dir=${VYR_BUILD_DIR:-build-asan}
        export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:suppressions=$PWD/tests/sanitizers/asan.supp"
        export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
        export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
        # The stand-alone app's leaks at exit come from ALSA modules that are
        # unloaded before LeakSanitizer looks, so they cannot be named in a
        # suppression; the stand-alone wrapper and its audio set-up are
        # framework and system code.
        ctest_args=(-E '^Standalone\.')
        ;;
    thread)
        preset=thread
        build_dir=${VYR_BUILD_DIR:-build-tsan}
        export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1:suppressions=$PWD/tests/sanitizers/tsan.supp"
        # The concurrency stress lives with the editor tests (it opens the
        # editor on the message thread); nothing else needs building.
        targets=(--target vyr_tests_editor)
        ctest_args=(-R Concurrency)
        ;;
    *)
        echo "VYR_SANITIZE must be empty, 'address' or 'thread' (got '$sanitize')" >&2
        exit 2
        ;;
esac

cmake --preset "$preset" -B "$build_dir"
cmake --build "$build_dir" "${targets[@]}" --parallel "$(nproc)"

# GUI tests need a display; Xvfb provides one without a screen.
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" --timeout 600 "${ctest_args[@]}"
