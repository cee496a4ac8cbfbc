#!/usr/bin/env bash
# Builds the plug-in and every test executable, then runs the whole suite
# headless. Expects the packages that scripts/setup.sh installs.
#
# VYR_SANITIZE selects an instrumented run in a build directory of its own:
#   VYR_SANITIZE=address  the whole suite (dsp, plugin, editor, host) under
#                         AddressSanitizer + UndefinedBehaviorSanitizer, leaks
#                         included, in build-asan
#   VYR_SANITIZE=thread   the concurrency tests under ThreadSanitizer, in
#                         build-tsan
# Any sanitizer report fails the run.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

sanitize=${VYR_SANITIZE:-}
targets=()
ctest_args=()

case "$sanitize" in
    "")
        build_dir=${VYR_BUILD_DIR:-build}
        flags=()
        ;;
    address)
        build_dir=${VYR_BUILD_DIR:-build-asan}
        # -fno-sanitize-recover turns every undefined-behaviour finding into a
        # failure instead of a message in the log. GCC leaves float-to-int
        # overflow (a NaN cast to int, say) out of "undefined"; it is asked
        # for by name.
        san="-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer"
        flags=(-DCMAKE_C_FLAGS="$san" -DCMAKE_CXX_FLAGS="$san" -DCMAKE_EXE_LINKER_FLAGS="$san"
               -DCMAKE_SHARED_LINKER_FLAGS="$san" -DCMAKE_MODULE_LINKER_FLAGS="$san")
        export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:suppressions=$PWD/tests/sanitizers/asan.supp"
        export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
        export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
        # The stand-alone app's leaks at exit come from ALSA modules that are
        # unloaded before LeakSanitizer looks, so they cannot be named in a
        # suppression; the stand-alone wrapper and its audio set-up are
        # framework and system code.
        # The install tests (label "install") check the trees `cmake --install`
        # and the Debian package put on a machine: file layout, package
        # metadata, lintian. An instrumented build is not what is installed or
        # packaged, and its binaries would need the sanitizer runtime to load,
        # so they run in the ordinary build only. Everything else runs.
        ctest_args=(-E '^Standalone\.' -LE '^install$')
        ;;
    thread)
        build_dir=${VYR_BUILD_DIR:-build-tsan}
        san="-fsanitize=thread -fno-omit-frame-pointer"
        flags=(-DCMAKE_C_FLAGS="$san" -DCMAKE_CXX_FLAGS="$san" -DCMAKE_EXE_LINKER_FLAGS="$san"
               -DCMAKE_SHARED_LINKER_FLAGS="$san" -DCMAKE_MODULE_LINKER_FLAGS="$san")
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

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DVYR_BUILD_TESTS=ON "${flags[@]}"
cmake --build "$build_dir" "${targets[@]}" --parallel "$(nproc)"

# GUI tests need a display; Xvfb provides one without a screen.
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" --timeout 600 "${ctest_args[@]}"
