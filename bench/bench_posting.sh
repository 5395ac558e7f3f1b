#!/usr/bin/env bash
# Posting benchmark: posts generated batches of journal transactions through the link's real
# background job (tervanomyob BACKGROUND) into a fresh edition 0 sandbox company file, one
# fresh link folder per size, and sets each run against a plain ODBC loop that inserts the
# same journal lines into another fresh company file of the same kind. See bench/README.md.
#
#   bench/bench_posting.sh [--bindir DIR] [--sizes N,N,...] [--budget SECONDS] [--modules LIST]
#                          [--repeat N] [--latency KIND=MS,...] [--work DIR] [--keep]
#
# --sizes   transactions per batch, smallest first (default 1000,3000,10000; the full set
#           is 1000,10000,50000, which takes well over 20 minutes here: add --budget 0)
# --budget  a size that the size before it predicts (linearly, plus half) to end after this
#           many seconds of the whole benchmark is skipped and reported so (default 900; 0: none)
# --modules tervano-export modules, split evenly (default SALESINVOICES; journal modules only)
# --repeat  measure each size N times, each run beside its own plain loops, and give the
#           median of each ratio (default 1)
# --latency the stand-in driver answers slowly, for the link and the plain loops alike: KIND
#           (connect, prepare, insert, select, commit) waits MS milliseconds per call, e.g.
#           insert=20,commit=100; the link's own cost is then reported beside the loop
# --work    where the link folders go (default a new folder under $TMPDIR or /tmp)
# --keep    keep the link folders afterwards
# Exits 1 when a run did not post every transaction exactly as generated.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bindir="$here/build/bin"
sizes="1000,3000,10000"
budget=900
modules="SALESINVOICES"
repeat=1
latency=""
work=""
keep=0

usage() {
    sed -n '7,22p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

while [ $# -gt 0 ]; do
    case "$1" in
    --bindir) bindir="${2:?}"; shift 2 ;;
    --sizes) sizes="${2:?}"; shift 2 ;;
    --budget) budget="${2:?}"; shift 2 ;;
    --modules) modules="${2:?}"; shift 2 ;;
    --repeat) repeat="${2:?}"; shift 2 ;;
    --latency) latency="${2:?}"; shift 2 ;;
    --work) work="${2:?}"; shift 2 ;;
    --keep) keep=1; shift ;;
    -h | --help) usage ;;
    *) echo "bench_posting: unknown argument $1" >&2; usage ;;
    esac
done

bindir="$(cd "$bindir" && pwd)"
for tool in tervanomyob tervano-export myob-sandbox stagingdb tablefile bench_bench_posting; do
    [ -x "$bindir/$tool" ] || { echo "bench_posting: $bindir/$tool is missing (build it first)" >&2; exit 1; }
done
IFS=',' read -r -a size_list <<<"$sizes"
for n in "${size_list[@]}"; do
    [[ "$n" =~ ^[1-9][0-9]*$ ]] || { echo "bench_posting: not a size: $n" >&2; exit 2; }
done
[[ "$budget" =~ ^[0-9]+$ ]] || { echo "bench_posting: not a number of seconds: $budget" >&2; exit 2; }
[[ "$repeat" =~ ^[1-9][0-9]*$ ]] || { echo "bench_posting: not a number of runs: $repeat" >&2; exit 2; }
if [ -n "$latency" ]; then
    IFS=',' read -r -a latency_list <<<"$latency"
    for pair in "${latency_list[@]}"; do
        kind="${pair%%=*}"
        ms="${pair#*=}"
        [[ "$kind" =~ ^(connect|prepare|insert|select|commit)$ && "$ms" =~ ^[0-9]+$ ]] ||
            { echo "bench_posting: not a latency: $pair" >&2; exit 2; }
        # Read by the driver at every connection, of the link and of the plain loops.
        export "ODBCMYOB_LATENCY_${kind^^}=$ms"
    done
fi
IFS=',' read -r -a module_list <<<"$modules"
module_count=${#module_list[@]}

if [ -z "$work" ]; then
    work="$(mktemp -d "${TMPDIR:-/tmp}/bench_posting.XXXXXX")"
else
    mkdir -p "$work"
    work="$(cd "$work" && pwd)"
fi
cleanup() {
    if [ "$keep" -eq 0 ]; then
        rm -rf "$work"
    fi
}
trap cleanup EXIT

driver_name="MYOB ODBC Driver (stand-in)"
# The program waits this long after it starts before a background run begins: a fixed wait,
# not the link's work, left out of the second end-to-end ratio.
silent_timer_seconds=0.300
bench="$bindir/bench_bench_posting"

# Every cost centre the generator uses, on a postable account of the demo company file, so that
# no line fails for want of a mapping.
accmap_json="$work/accmap.json"
cat >"$accmap_json" <<'EOF'
{
  "fields": [
    {"name": "TervanoCode", "type": "string", "size": 50},
    {"name": "MYOBCode", "type": "string", "size": 50},
    {"name": "MYOBJob", "type": "string", "size": 15}
  ],
  "rows": [
    {"TervanoCode": "ASSY-VAR", "MYOBCode": "9-1000", "MYOBJob": ""},
    {"TervanoCode": "BANK-MAIN", "MYOBCode": "1-1100", "MYOBJob": ""},
    {"TervanoCode": "COGS-AKL", "MYOBCode": "5-1000", "MYOBJob": ""},
    {"TervanoCode": "COGS-CHC", "MYOBCode": "5-1000", "MYOBJob": ""},
    {"TervanoCode": "CREDITORS", "MYOBCode": "2-1200", "MYOBJob": ""},
    {"TervanoCode": "CUST-DEPOSITS", "MYOBCode": "2-1200", "MYOBJob": ""},
    {"TervanoCode": "DEBTORS", "MYOBCode": "1-1300", "MYOBJob": ""},
    {"TervanoCode": "DISC-ALLOWED", "MYOBCode": "9-1000", "MYOBJob": ""},
    {"TervanoCode": "FREIGHT-REC", "MYOBCode": "4-2000", "MYOBJob": ""},
    {"TervanoCode": "GRNI", "MYOBCode": "2-1200", "MYOBJob": ""},
    {"TervanoCode": "JOB-VAR", "MYOBCode": "9-1000", "MYOBJob": ""},
    {"TervanoCode": "OFFICE-EXP", "MYOBCode": "6-1000", "MYOBJob": ""},
    {"TervanoCode": "PURCH-FREIGHT", "MYOBCode": "5-2000", "MYOBJob": ""},
    {"TervanoCode": "PURCH-SERV", "MYOBCode": "5-1000", "MYOBJob": ""},
    {"TervanoCode": "PURCH-VAR", "MYOBCode": "9-1000", "MYOBJob": ""},
    {"TervanoCode": "REPAIRS", "MYOBCode": "6-2000", "MYOBJob": ""},
    {"TervanoCode": "SALES-AKL", "MYOBCode": "4-1000", "MYOBJob": ""},
    {"TervanoCode": "SALES-CHC", "MYOBCode": "4-1000", "MYOBJob": "J100"},
    {"TervanoCode": "SALES-WEB", "MYOBCode": "4-1000", "MYOBJob": ""},
    {"TervanoCode": "STOCK-ADJ", "MYOBCode": "9-1000", "MYOBJob": ""},
    {"TervanoCode": "STOCK-AKL", "MYOBCode": "1-1400", "MYOBJob": ""},
    {"TervanoCode": "STOCK-CHC", "MYOBCode": "1-1400", "MYOBJob": ""},
    {"TervanoCode": "UNDEPOSITED", "MYOBCode": "1-1200", "MYOBJob": ""},
    {"TervanoCode": "WIP-ASSY", "MYOBCode": "1-1400", "MYOBJob": ""},
    {"TervanoCode": "WIP-JOBS", "MYOBCode": "1-1400", "MYOBJob": ""}
  ]
}
EOF

# The value of KEY in key=value lines.
value() { sed -n "s/^$1=//p" "$2"; }
# One number from "myob-sandbox sql FILE 'select count(*) ...'" (the line after the header).
count() { "$bindir/myob-sandbox" sql "$1" "$2" | sed -n 2p; }
calc() { awk "BEGIN { printf \"$1\", $2 }"; }
fail() {
    echo "bench_posting: $*" >&2
    keep=1
    echo "bench_posting: the link folders are kept in $work" >&2
    exit 1
}

echo "Posting benchmark: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)," \
    "work folder $work ($(df -T "$work" | awk 'NR == 2 { print $2 }'))"
echo "Modules: ${modules}; sizes: ${sizes} transactions; edition 0 sandbox company files;" \
    "time budget: $([ "$budget" -gt 0 ] && echo "$budget s" || echo none); runs per size: $repeat;" \
    "driver latency: ${latency:-none}"
echo

started=$SECONDS
last_n=0
last_seconds=0
skipped=""

results="$work/results.txt"
: >"$results"
batch=800
for n in "${size_list[@]}"; do
  for run_number in $(seq 1 "$repeat"); do
    batch=$((batch + 1))
    per_module=$((n / module_count))
    transactions=$((per_module * module_count))
    if [ "$budget" -gt 0 ] && [ "$last_n" -gt 0 ] && [ "$run_number" -eq 1 ]; then
        # Linear from the size before, plus half for the plain loops, the set-up and a disk
        # that slows down or a staging file that outgrows its cache; for every run of the size.
        predicted=$(calc '%.0f' "$last_seconds * $n / $last_n * 1.5 * $repeat")
        if [ $((SECONDS - started + predicted)) -gt "$budget" ]; then
            echo "== $n transactions: skipped, predicted about $predicted s, beyond the budget of $budget s"
            skipped="$skipped $n:$predicted"
            continue 2
        fi
    fi
    link="$work/link-$n"
    "$here/scripts/demo-folder.sh" "$link" "$bindir" >/dev/null
    # The demo's own batches go; the lookups stay. Dates from 1 March on, the demo's cutover.
    find "$link/pending" -maxdepth 1 -name '*.dat' -delete
    "$bindir/tablefile" build "$accmap_json" "$link/accmap.cfg" >/dev/null
    "$bindir/tervano-export" --generate --seed 7 --transactions "$per_module" \
        --modules "$modules" --no-lookups --batch "$batch" --date 2026-03-05 \
        --out "$link/pending" >/dev/null
    batch_file="$(find "$link/pending" -maxdepth 1 -name '*.dat' -print -quit)"
    batch_size=$(stat -c %s "$batch_file")

    echo "== $transactions transactions ($(calc '%.1f' "$batch_size / 1048576") MB batch file)$(
        [ "$repeat" -gt 1 ] && echo ", run $run_number of $repeat")"
    probe_before=$("$bench" probe "$link" | sed -n 's/^sync_write_ms=//p')
    run="$work/run-$n.$run_number.txt"
    phase_file="$work/phase-times-$n.$run_number.txt"
    : >"$phase_file"
    (
        # shellcheck source=/dev/null
        . "$link/env.sh"
        export TERVANOMYOB_PHASE_TIMES="$phase_file"
        exec "$bench" run "$bindir/tervanomyob" BACKGROUND
    ) >"$run"
    [ "$(value exit "$run")" = 0 ] || fail "tervanomyob BACKGROUND ended with exit status $(value exit "$run")"
    ack="$(find "$link/processed" -maxdepth 1 -name '*.dat' -print -quit)"
    [ -n "$ack" ] || fail "no acknowledgement for $transactions transactions (see $link/Background_Logs)"
    "$bindir/tablefile" dump "$ack" >"$work/ack-$n.$run_number.json"
    grep -q '"BATCHSTATUS": "Batch Succeeded"' "$work/ack-$n.$run_number.json" ||
        fail "the batch of $transactions transactions did not succeed (see $ack)"
    entries=$(count "$link/demo.myo" "select count(*) from GeneralJournals")
    lines=$(count "$link/demo.myo" "select count(*) from GeneralJournalLines")
    [ "$entries" = "$transactions" ] ||
        fail "$entries journal entries for $transactions transactions in $link/demo.myo"
    link_seconds=$(value seconds "$run")
    peak_kb=$(value peak_kb "$run")
    echo "   link:  $(calc '%.2f' "$link_seconds") s (user $(value user_seconds "$run") s," \
        "system $(value system_seconds "$run") s), $entries journal entries, $lines lines," \
        "$(calc '%.0f' "$lines / $link_seconds") lines/s, peak memory $(calc '%.1f' "$peak_kb / 1024") MB"
    # The steps the link noted, as seconds per phase: start-up (to the history check), load,
    # checks (what MYOB holds, card checks, suppliers, the first module's work before its first
    # MYOB statement), posting (the batch's first MYOB statement to validation, which follows
    # the last commit), validation, disposition (acknowledgement), closing (after the batch to
    # the exit).
    phases="$work/phases-$n.$run_number.txt"
    awk -v start="$(value start_monotonic "$run")" -v end="$(value end_monotonic "$run")" -F'\t' '
        { at[$1] = $2; if ($1 ~ /^posting / && !("posting" in first)) first["posting"] = $2 }
        END {
            sent = ("first MYOB statement" in at) ? at["first MYOB statement"] : first["posting"]
            printf "startup=%.3f\n", at["history check"] - start
            printf "load=%.3f\n", at["reading what MYOB holds"] - at["history check"]
            printf "checks=%.3f\n", sent - at["reading what MYOB holds"]
            printf "posting=%.3f\n", at["validation"] - sent
            printf "validation=%.3f\n", at["acknowledgement"] - at["validation"]
            printf "disposition=%.3f\n", at["done"] - at["acknowledgement"]
            printf "closing=%.3f\n", end - at["done"]
        }' "$phase_file" >"$phases"
    for phase in startup load checks posting validation disposition closing; do
        declare "phase_${phase}=$(value "$phase" "$phases")"
    done
    echo "   phases: start-up $phase_startup s, load $phase_load s, checks $phase_checks s," \
        "posting $phase_posting s, validation $phase_validation s, disposition" \
        "$phase_disposition s, closing $phase_closing s"

    # The raw staging side: the same staging rows into a fresh staging database.
    raw="$work/raw-staging-$n.$run_number.txt"
    (
        # shellcheck source=/dev/null
        . "$link/env.sh"
        exec "$bench" staging --from "$link/zudavo.fdb" --into "$work/raw-$n.fdb"
    ) >"$raw"
    rm -f "$work/raw-$n.fdb"
    raw_seconds=$(value seconds "$raw")
    echo "   raw staging insert: $(value rows "$raw") rows in $(calc '%.3f' "$raw_seconds") s"

    for kind in odbc qt; do
        plain_file="$work/plain-$kind-$n.myo"
        "$bindir/myob-sandbox" create "$plain_file" --edition 0 --demo >/dev/null
        plain="$work/plain-$kind-$n.$run_number.txt"
        flag=()
        [ "$kind" = qt ] && flag=(--qt)
        ODBCSYSINI="$link/odbc" "$bench" plain --from "$link/demo.myo" --into "$plain_file" \
            --driver "$driver_name" "${flag[@]}" >"$plain"
        [ "$(value entries "$plain")" = "$entries" ] && [ "$(value lines "$plain")" = "$lines" ] ||
            fail "the plain loop ($kind) wrote $(value entries "$plain") entries and $(value lines "$plain") lines"
        declare "${kind}_seconds=$(value seconds "$plain")"
    done
    probe_after=$("$bench" probe "$link" | sed -n 's/^sync_write_ms=//p')
    echo "   plain unixODBC loop: $(calc '%.3f' "$odbc_seconds") s," \
        "$(calc '%.0f' "$lines / $odbc_seconds") lines/s; through QODBC: $(calc '%.3f' "$qt_seconds") s"
    echo "   end to end / (raw staging insert + QODBC loop):" \
        "$(calc '%.2f' "$link_seconds / ($raw_seconds + $qt_seconds)"), without the silent" \
        "run's timer $(calc '%.2f' "($link_seconds - $silent_timer_seconds) / ($raw_seconds + $qt_seconds)")" \
        "(goal at most 2.0);" \
        "posting / QODBC loop: $(calc '%.2f' "$phase_posting / $qt_seconds") (goal at most 1.5);" \
        "validation / posting: $(calc '%.2f' "$phase_validation / $phase_posting") (goal at most 0.5)"
    echo "   link / plain unixODBC loop: $(calc '%.1f' "$link_seconds / $odbc_seconds")"
    if [ -n "$latency" ]; then
        echo "   the link's own cost at driver latency $latency: whole job / QODBC loop - 1 =" \
            "$(calc '%.1f' "($link_seconds / $qt_seconds - 1) * 100") %; posting / QODBC loop - 1 =" \
            "$(calc '%.1f' "($phase_posting / $qt_seconds - 1) * 100") % (goal at most 5 %)"
    fi
    echo "   synchronous 8 KB write in the work folder: $probe_before ms before the link," \
        "$probe_after ms after the plain loops"
    echo "$transactions $entries $lines $link_seconds $peak_kb $odbc_seconds $qt_seconds" \
        "$probe_before $probe_after $raw_seconds $phase_startup $phase_load $phase_checks" \
        "$phase_posting $phase_validation $phase_disposition $phase_closing" >>"$results"
    last_n=$transactions
    last_seconds=$link_seconds
    if [ "$keep" -eq 0 ]; then
        rm -rf "$link" "$work"/plain-*-"$n".myo*
    elif [ "$repeat" -gt 1 ]; then
        mv "$link" "$link.run$run_number"
    fi
  done
done

echo
echo "Summary"
awk -v repeat="$repeat" -v timer="$silent_timer_seconds" '
    # The middle value of the list v[1..k] (the mean of the two middle ones when k is even).
    function median(v, k,    i, j, x) {
        for (i = 2; i <= k; i++) {
            x = v[i]
            for (j = i - 1; j >= 1 && v[j] > x; j--) v[j + 1] = v[j]
            v[j + 1] = x
        }
        return k % 2 ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2
    }
    { n[NR] = $1; l[NR] = $3; t[NR] = $4; m[NR] = $5; p[NR] = $6; q[NR] = $7; w[NR] = $8 "/" $9
      r[NR] = $10; su[NR] = $11; ld[NR] = $12; ck[NR] = $13; po[NR] = $14; va[NR] = $15
      di[NR] = $16; cl[NR] = $17
      if (!($1 in runs)) order[++sizes] = $1
      k = ++runs[$1]; e2e[$1, k] = $4 / ($10 + $7); post[$1, k] = $14 / $7
      e2eNoTimer[$1, k] = ($4 - timer) / ($10 + $7)
      valid[$1, k] = $15 / $14; link[$1, k] = $4 }
    END {
        printf "  %12s %8s %9s %8s %8s %9s %9s %9s %7s %7s %7s %7s  %s\n", "transactions", "lines",
            "link s", "lines/s", "peak MB", "raw stg s", "QODBC s", "plain s", "e2e", "e2e-t",
            "post", "valid", "sync write ms before/after"
        for (i = 1; i <= NR; i++)
            printf "  %12d %8d %9.2f %8.0f %8.1f %9.3f %9.3f %9.3f %7.2f %7.2f %7.2f %7.2f  %s\n",
                n[i], l[i], t[i], l[i] / t[i], m[i] / 1024, r[i], q[i], p[i], t[i] / (r[i] + q[i]),
                (t[i] - timer) / (r[i] + q[i]), po[i] / q[i], va[i] / po[i], w[i]
        printf "  (e2e: link / (raw staging insert + QODBC loop), goal at most 2.0; e2e-t: the same"
        printf " without the %.0f ms silent timer; post: posting / QODBC loop, goal at most", timer * 1000
        printf " 1.5; valid: validation / posting, goal at most 0.5)\n"
        if (repeat > 1) {
            printf "  medians of the runs of each size (each ratio taken within its run; lowest and highest):\n"
            printf "  %12s %5s %9s %17s %17s %17s %17s\n", "transactions", "runs", "link s", "e2e",
                "e2e-t", "post", "valid"
            for (s = 1; s <= sizes; s++) {
                size = order[s]; k = runs[size]
                split("", a); split("", b); split("", c); split("", d); split("", e)
                for (j = 1; j <= k; j++) {
                    a[j] = e2e[size, j]; b[j] = post[size, j]; c[j] = valid[size, j]; d[j] = link[size, j]
                    e[j] = e2eNoTimer[size, j]
                }
                me = median(a, k); mp = median(b, k); mv = median(c, k); ml = median(d, k)
                mt = median(e, k)
                printf "  %12d %5d %9.2f %5.2f (%.2f-%.2f) %5.2f (%.2f-%.2f) %5.2f (%.2f-%.2f) %5.2f (%.2f-%.2f)\n",
                    size, k, ml, me, a[1], a[k], mt, e[1], e[k], mp, b[1], b[k], mv, c[1], c[k]
            }
        }
        printf "  phases, s: %12s %8s %8s %8s %8s %10s %11s %8s\n", "transactions", "start-up",
            "load", "checks", "posting", "validation", "disposition", "closing"
        for (i = 1; i <= NR; i++)
            printf "             %12d %8.2f %8.2f %8.2f %8.2f %10.2f %11.2f %8.2f\n", n[i], su[i],
                ld[i], ck[i], po[i], va[i], di[i], cl[i]
        if (sizes < 2) exit
        # The median link time of each size: the first and the two largest.
        for (s = 1; s <= sizes; s++) {
            size = order[s]; k = runs[size]; split("", d)
            for (j = 1; j <= k; j++) d[j] = link[size, j]
            tm[s] = median(d, k)
        }
        first = order[1]; last = order[sizes]; previous = order[sizes - 1]
        size = last / first; time = tm[sizes] / tm[1]
        printf "  growth %d -> %d: %.1fx the batch in %.1fx the time", first, last, size, time
        printf " (goal for linear: at most %.1fx; 55x for 50x)\n", size * 1.1
        if (last < 50 * first) {
            # The slope of the two largest sizes: a fixed start-up plus a time per transaction.
            slope = (tm[sizes] - tm[sizes - 1]) / (last - previous); fixed = tm[sizes] - slope * last
            # Noise (a disk that slowed down between the runs) can make the start-up negative.
            if (fixed < 0) { slope = tm[sizes] / last; fixed = 0 }
            target = 50 * first; predicted = fixed + slope * target
            printf "  extrapolated, not measured: %.1f ms per transaction and %.1f s fixed (from %d and %d)",
                slope * 1000, fixed, previous, last
            printf " give %d transactions about %.0f s, %.1fx the time of %d\n", target, predicted,
                predicted / tm[1], first
        }
    }' "$results"
for entry in $skipped; do
    echo "  skipped: ${entry%%:*} transactions (predicted about ${entry#*:} s; measure with --sizes ${entry%%:*} --budget 0)"
done
echo "  benchmark time: $((SECONDS - started)) s; load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
