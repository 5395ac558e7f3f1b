#!/usr/bin/env bash
# Fails when a name in the program's own sources breaks the naming rule of the README ("For
# developers: layers and names") as .clang-tidy states it, and lists each breach as
# "FILE:LINE:COLUMN: error: invalid case style for ...". Reads the compile commands of a build
# folder (default build/; configured here when it has none) and runs clang-tidy on every
# translation unit of src/, tools/, bench/ and the ODBC driver, with their headers, in parallel.
#
#   scripts/check-naming.sh [BUILD_DIR]      JOBS=N sets the parallel runs (default: nproc)
#
# The tests are not checked: the gtest macros make class names of their own out of each test's
# name. Generated sources (moc, the build folder) are never checked.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="${1:-build}"
jobs="${JOBS:-$(nproc)}"
for tool in clang-tidy run-clang-tidy; do
    command -v "$tool" >/dev/null || { echo "check-naming: $tool is not installed" >&2; exit 2; }
done
if [ ! -f "$build/compile_commands.json" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
# Headers the moc includes live under the build folder, so only the sources' own folders match.
dirs='(src|tools|bench|drivers)'
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
started=$SECONDS
status=0
# -Wno-everything: the compiler's own warnings are the build's business (it makes them errors);
# here only the naming check speaks. WarningsAsErrors in .clang-tidy makes each breach fail.
run-clang-tidy -quiet -j "$jobs" -p "$build" -header-filter="^$root/$dirs/" \
    -extra-arg=-Wno-everything "^$root/$dirs/" >"$log" 2>&1 || status=$?
breaches="$(sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E '^/.*: (error|warning): ' | sort -u || true)"
if [ "$status" -ne 0 ] || [ -n "$breaches" ]; then
    if [ -n "$breaches" ]; then
        printf '%s\n' "$breaches" | sed "s|^$root/||" >&2
        echo "check-naming: $(printf '%s\n' "$breaches" | wc -l) names break the naming rule" \
            "(README \"For developers: layers and names\")" >&2
    else
        sed 's/\x1b\[[0-9;]*m//g' "$log" | tail -n 40 >&2
        echo "check-naming: clang-tidy failed" >&2
    fi
    exit 1
fi
echo "check-naming: every name follows the naming rule ($((SECONDS - started)) s)"
