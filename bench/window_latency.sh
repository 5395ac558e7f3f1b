#!/usr/bin/env bash
# Window latency benchmark: one generated batch of N sales invoices posted through the real
# window (offscreen unless DISPLAY is set), with an event posted to the window every 10 ms;
# bench_window_latency prints, per phase of the run, the median, 99th percentile and longest
# time from posting an event to its handling.
#
# Usage: bench/window_latency.sh [--transactions N] [--bindir DIR] [--keep]
#   --transactions N  transactions in the batch (default 20000)
#   --bindir DIR      where the built programs are (default build/bin)
#   --keep            keep the link folder
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bindir="$here/build/bin"
transactions=20000
keep=0
while [ $# -gt 0 ]; do
    case "$1" in
    --transactions) transactions="${2:?}"; shift 2 ;;
    --bindir) bindir="${2:?}"; shift 2 ;;
    --keep) keep=1; shift ;;
    *) sed -n '7,10p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
    esac
done
bindir="$(cd "$bindir" && pwd)"
for tool in tervano-export myob-sandbox stagingdb tablefile bench_window_latency; do
    [ -x "$bindir/$tool" ] || { echo "window_latency: $bindir/$tool is missing (build it first)" >&2; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/window_latency.XXXXXX")"
[ "$keep" -eq 1 ] || trap 'rm -rf "$work"' EXIT
link="$work/link"
"$here/scripts/demo-folder.sh" "$link" "$bindir" >/dev/null
find "$link/pending" -maxdepth 1 -name '*.dat' -delete
# Every cost centre the generated sales invoices use, on a postable account (the window test's
# own mapping).
"$bindir/tablefile" build "$here/tests/support/generated-sales-accmap.json" "$link/accmap.cfg" >/dev/null
"$bindir/tervano-export" --generate --seed 7 --transactions "$transactions" \
    --modules SALESINVOICES --no-lookups --batch 901 --date 2026-03-05 --out "$link/pending" >/dev/null

echo "Window latency: $transactions transactions, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
(
    # shellcheck source=/dev/null
    . "$link/env.sh"
    [ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
    exec "$bindir/bench_window_latency" "$link"
)
[ "$keep" -eq 0 ] || echo "link folder kept in $link"
