#!/usr/bin/env bash
# Times CI as it runs on a fresh clone: clones this checkout's HEAD into a new
# folder, runs the steps of .ci/run there one after the other, and prints each
# step's wall time and, for each step, the seconds its builds spent on each
# target: compiling and linking, summed over the compiler and linker runs
# (with two jobs at once, a build's wall time is about half that sum).
#
# Usage: scripts/ci-times.sh [--cold] [folder]
#   --cold  gives ccache an empty cache of its own in the folder, as on a
#           machine that has never built the project; without it, ccache's
#           usual cache is used as it stands, as CI on the developer's
#           machine sees it.
#   folder  where to clone (default: a new folder under /tmp)
#
# Every compile and link goes through this script (CMake's compiler and
# linker launchers, taken from the environment on a tree's first configure),
# which puts ccache in front of the compiler as the build itself would.
set -euo pipefail

if [[ ${1:-} == --launch ]]; then
    shift
    kind=link
    for argument in "$@"; do
        [[ $argument == -c ]] && kind=compile
    done
    launcher=()
    [[ $kind == compile ]] && command -v ccache > /dev/null && launcher=(ccache)

    start=$(date +%s.%N)
    status=0
    "${launcher[@]}" "$@" || status=$?
    end=$(date +%s.%N)

    output=
    previous=
    for argument in "$@"; do
        [[ $previous == -o ]] && output=$argument
        previous=$argument
    done
    # An object names its target in its path (CMakeFiles/<target>.dir/);
    # a link is named by what it writes.
    if [[ $output =~ CMakeFiles/([^/]+)\.dir/ ]]; then
        target=${BASH_REMATCH[1]}
    else
        target=$(basename "$output")
    fi
    printf '%s\t%s\t%s\t%s\t%s\n' "$target" "$kind" "$start" "$end" "$(basename "$output")" >> "${VYR_CI_TIMES_LOG:-/dev/null}"
    exit "$status"
fi

cold=
if [[ ${1:-} == --cold ]]; then
    cold=1
    shift
fi
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
folder=${1:-$(mktemp -d /tmp/vyr-ci-times.XXXXXX)}
[[ -e $folder && -n $(ls -A "$folder") ]] && {
    echo "$folder is not empty" >&2
    exit 2
}

git clone --quiet "$source_dir" "$folder/clone"
cd "$folder/clone"
echo "CI steps of $(git rev-parse --short HEAD), cloned into $folder/clone"

if [[ -n $cold ]]; then
    export CCACHE_DIR=$folder/ccache
    mkdir -p "$CCACHE_DIR"
fi
# The settings the build gives ccache itself (see CMakeLists.txt).
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
launch="$source_dir/scripts/ci-times.sh;--launch"
export CMAKE_CXX_COMPILER_LAUNCHER=$launch CMAKE_C_COMPILER_LAUNCHER=$launch
export CMAKE_CXX_LINKER_LAUNCHER=$launch CMAKE_C_LINKER_LAUNCHER=$launch

# The steps are .ci/run's own lines that run a script.
mapfile -t steps < <(grep -E '^([A-Z_]+=[^ ]+ )*bash scripts/' .ci/run)

total_start=$(date +%s)
summary=()
for index in "${!steps[@]}"; do
    step=${steps[$index]}
    export VYR_CI_TIMES_LOG=$folder/step-$index.log
    : > "$VYR_CI_TIMES_LOG"
    echo "== $step"
    start=$(date +%s)
    bash -c "$step" > "$folder/step-$index.out" 2>&1 || {
        echo "failed; its output is in $folder/step-$index.out" >&2
        exit 1
    }
    seconds=$(($(date +%s) - start))
    summary+=("$(printf '%6d s  %s' "$seconds" "$step")")
    echo "   $seconds s"
    # CMake's own compiler checks (cmTC_*) are left out.
    awk -F '\t' '$1 !~ /^cmTC_/ { cpu[$1 " (" $2 ")"] += $4 - $3; n[$1 " (" $2 ")"]++ }
         END { for (t in cpu) printf "   %8.1f s  %4d runs  %s\n", cpu[t], n[t], t }' \
        "$VYR_CI_TIMES_LOG" | sort -rn
done

echo
echo "Step times:"
printf '%s\n' "${summary[@]}"
printf '%6d s  in all\n' "$(($(date +%s) - total_start))"
[[ -n $cold ]] && ccache --show-stats 2> /dev/null | head -n 12 || true
