#!/usr/bin/env bash
# Fails when a C++ source or header of the repository differs from what clang-format
# (.clang-format) would make of it, and names the files; `make format` rewrites them.
#
#   scripts/check-format.sh
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format is not installed" >&2; exit 2; }
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    # Tracked files still present (a deletion not yet committed is no source any more).
    mapfile -t files < <(git ls-files '*.cpp' '*.h' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
else
    mapfile -t files < <(find src tests tools bench fuzz drivers -name '*.cpp' -o -name '*.h' | sort)
fi
# One clang-format for all files; each difference is reported as "FILE:LINE:COLUMN: error: ...".
status=0
report="$(clang-format --dry-run --Werror "${files[@]}" 2>&1)" || status=$?
mapfile -t different < <(printf '%s\n' "$report" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u)
if [ "$status" -ne 0 ] && [ ${#different[@]} -eq 0 ]; then
    printf '%s\n' "$report" >&2
    echo "check-format: clang-format failed" >&2
    exit 2
fi
if [ ${#different[@]} -ne 0 ]; then
    echo "Not formatted as .clang-format says (run make format):" >&2
    printf '  %s\n' "${different[@]}" >&2
    exit 1
fi
echo "All ${#files[@]} sources follow .clang-format"
