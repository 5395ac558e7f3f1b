#!/usr/bin/env bash
# Renames every name that breaks the naming rule (.clang-tidy, README "For developers: layers
# and names") across the whole tree, callers in tests, tools, benchmarks and fuzz targets
# included, and the names of scripts/naming-renames.txt, then formats what changed. Rerunnable:
# on a tree that already follows the rule it changes nothing. Check the result with a build,
# the tests and scripts/check-naming.sh. Needs clang-tidy and clang-apply-replacements
# (Debian: clang-tidy, clang-tools).
#
#   scripts/apply-naming-fixes.sh [BUILD_DIR]      JOBS=N sets the parallel runs
#
# clang-tidy renames a declaration with all its uses in the translation units it reads, so
# every test, tool and benchmark source is read too.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="${1:-build}"
jobs="${JOBS:-$(nproc)}"
# The listed names first, so that clang-tidy's renames meet no name the list still changes.
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
scripts/rename-names.py scripts/naming-renames.txt "${sources[@]}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
dirs='(src|tools|bench|drivers|tests)'
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
run-clang-tidy -quiet -j "$jobs" -p "$build" -header-filter="^$root/$dirs/" \
    -extra-arg=-Wno-everything -export-fixes "$work/tidy.yaml" "^$root/$dirs/" \
    >"$work/log" 2>&1 || true
if [ -s "$work/tidy.yaml" ]; then
    scripts/naming-fixes.py "$work/tidy.yaml" "$work/fixes" >"$work/renames.txt"
    echo "apply-naming-fixes: clang-tidy renames $(wc -l <"$work/renames.txt") names"
    cp "$work/renames.txt" "$build/naming-renames-applied.txt"
    clang-apply-replacements "$work/fixes"
    # The fuzz targets are not in this build's compile commands: they get the renames by name.
    mapfile -t fuzzers < <(git ls-files 'fuzz/*.cpp' 'fuzz/*.h')
    if [ ${#fuzzers[@]} -ne 0 ]; then
        scripts/rename-names.py "$work/renames.txt" "${fuzzers[@]}"
    fi
fi
mapfile -t changed < <(git diff --name-only -- '*.cpp' '*.h')
if [ ${#changed[@]} -ne 0 ]; then
    clang-format -i "${changed[@]}"
fi
echo "apply-naming-fixes: ${#changed[@]} files changed"
