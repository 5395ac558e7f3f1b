#!/usr/bin/env bash
# Runs the link's background job on a fresh demo link folder and shows what it did: the
# background log, each batch's acknowledgement and what the company file holds. Then it puts
# the same three batches back into the pending folder and runs again, and finally exports the
# same transactions as new batches and runs a third time, to show that nothing is posted twice.
#
#   scripts/demo.sh [DIR [BINDIR]]     (make demo: build/demo and build/bin)
#
# The folder stays as the last run left it: look into it, or run the program by hand with
#   . build/demo/env.sh && build/bin/tervanomyob
# Exits 1 when the demo did not come out as expected (the reasons are printed at the end).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ge 1 ]; then
    demo="$1"
else
    # build/demo is the demo's own: a folder left there by an older demo goes as a whole.
    demo=build/demo
    rm -rf "$demo"
fi
mkdir -p "$demo"
demo="$(cd "$demo" && pwd)"
bindir="$(cd "${2:-build/bin}" && pwd)"
sandbox="$bindir/myob-sandbox"

section() { printf '\n=== %s\n' "$*"; }
heading() { printf '\n--- %s\n' "$*"; }

# Lines of fields separated by "|" (myob-sandbox sql, sqlite3), as aligned columns.
table() {
    awk -F'|' '
        { rows[NR] = $0; for (i = 1; i <= NF; i++) if (length($i) > w[i]) w[i] = length($i); n = NR }
        END {
            for (r = 1; r <= n; r++) {
                c = split(rows[r], f, "|"); line = "  "
                for (i = 1; i <= c; i++) line = line sprintf(i < c ? "%-" w[i] "s  " : "%s", f[i])
                print line
            }
        }'
}

company() { "$sandbox" sql "$demo/demo.myo" "$1"; }
# One number from a "select count(*) ..." (the line after the header).
count() { company "$1" | sed -n 2p; }

counts() {
    {
        echo "what|how many"
        echo "journal entries|$(count "select count(*) from GeneralJournals")"
        echo "journal lines|$(count "select count(*) from GeneralJournalLines")"
        echo "purchases|$(count "select count(*) from Purchases")"
        echo "purchase lines|$(count "select count(*) from ServicePurchaseLines")"
        echo "supplier cards|$(count "select count(*) from Suppliers")"
    } | table
}

# Runs the background job, prints its log and keeps it as NAME_LABEL.log (runs within one
# minute would write the same name); fails unless the job ends with the expected exit status
# (0: every batch succeeded or nothing was pending; 1: a batch was acknowledged as failed).
run_link() {
    local label="$1" expected="$2" marker="$demo/.run-started" status=0
    touch "$marker"
    (
        # shellcheck source=/dev/null
        . "$demo/env.sh"
        exec "$bindir/tervanomyob" BACKGROUND
    ) || status=$?
    echo "tervanomyob BACKGROUND ended with exit status $status"
    local log
    log="$(find "$demo/Background_Logs" -name '*.log' -newer "$marker" 2>/dev/null | sort | tail -n 1)"
    rm -f "$marker"
    if [ -n "$log" ]; then
        heading "Background log ${log#"$demo"/}"
        tr -d '\r' <"$log" | sed 's/^/  /'
        mv "$log" "${log%.log}_$label.log"
        echo "  (kept as $(basename "${log%.log}_$label.log"))"
    else
        heading "No background log was written"
    fi
    [ "$status" -eq "$expected" ]
}

# BATCHSTATUS and the invalid rows of one acknowledgement file, read from tablefile's JSON.
acknowledgement() {
    local file="$1" json
    json="$(mktemp)"
    "$bindir/tablefile" dump "$file" >"$json"
    local status
    status="$(sqlite3 :memory: "select json_extract(readfile('$json'), '\$.rows[0].BATCHSTATUS');")"
    printf '  %s: %s\n' "$(basename "$file")" "$status"
    sqlite3 :memory: <<EOF | table
select 'module|SYSUNIQUEID|TRANSACTIONSTATUS|TRANSACTIONMESSAGE'
where exists (select 1 from json_each(readfile('$json'), '\$.rows[0]') m,
                            json_each(m.value, '\$.table.rows') r where m.type = 'object');
select m.key || '|' || (r.value ->> 'SYSUNIQUEID') || '|' || (r.value ->> 'TRANSACTIONSTATUS')
       || '|' || ifnull(r.value ->> 'TRANSACTIONMESSAGE', '')
from json_each(readfile('$json'), '\$.rows[0]') m, json_each(m.value, '\$.table.rows') r
where m.type = 'object';
EOF
    rm -f "$json"
}

problems=()

section "Demo link folder"
bash scripts/demo-folder.sh --force "$demo" "$bindir"

section "First run: tervanomyob BACKGROUND"
run_link first 1 || problems+=("the first run did not end with exit status 1 (batch 102 failed)")

heading "Acknowledgement files (processed/)"
acks=("$demo"/processed/*.dat)
if [ -e "${acks[0]}" ]; then
    for ack in "${acks[@]}"; do
        acknowledgement "$ack"
    done
else
    echo "  none"
fi
[ "${#acks[@]}" -eq 3 ] && [ -e "${acks[0]}" ] || problems+=("expected three acknowledgement files")
if [ -f "$demo/processed/ACC_102.dat" ]; then
    case "$("$bindir/tablefile" dump "$demo/processed/ACC_102.dat")" in
    *'"TRANSACTIONMESSAGE": "Null value in parameter: AccountNumber"'*) ;;
    *) problems+=("ACC_102.dat does not list the unmapped sales invoice line") ;;
    esac
fi
heading "Batch files now in pending/History/"
for batch in "$demo"/pending/History/*; do
    if [ -e "$batch" ]; then echo "  ${batch#"$demo"/}"; fi
done

heading "Company file demo.myo: journal entries"
company "select g.GeneralJournalNumber as Number, g.Date, g.Memo,
                 sum(case when l.IsDebit = 'Y' then l.TaxInclusiveAmount else 0 end) as Debits,
                 count(l.LineNumber) as Lines
          from GeneralJournals g join GeneralJournalLines l on l.GeneralJournalID = g.GeneralJournalID
          group by g.GeneralJournalID order by g.GeneralJournalID" | table
heading "Company file demo.myo: journal lines"
company "select g.GeneralJournalNumber as Number, l.LineNumber as Line, a.AccountNumber as Account,
                 a.AccountName, case when l.IsDebit = 'Y' then 'Dr' else 'Cr' end as Side,
                 l.TaxExclusiveAmount as ExTax, l.TaxInclusiveAmount as IncTax,
                 ifnull(t.TaxCode, '') as Tax, l.TaxAmount, ifnull(j.JobNumber, '') as Job
          from GeneralJournalLines l join GeneralJournals g on g.GeneralJournalID = l.GeneralJournalID
          join Accounts a on a.AccountID = l.AccountID
          left join TaxCodes t on t.TaxCodeID = l.TaxCodeID and l.TaxCodeID <> 0
          left join Jobs j on j.JobID = l.JobID and l.JobID <> 0
          order by l.GeneralJournalID, l.LineNumber" | table
heading "Company file demo.myo: purchases"
company "select p.PurchaseNumber as Number, p.PurchaseDate as Date, s.Name as Supplier,
                 p.SupplierInvoiceNumber as TheirNumber, p.TotalLines, p.TaxExclusiveFreight as Freight,
                 p.TotalTax, p.OutstandingBalance as Balance,
                 (select count(*) from ServicePurchaseLines pl where pl.PurchaseID = p.PurchaseID) as Lines
          from Purchases p join Suppliers s on s.CardRecordID = p.CardRecordID
          order by p.PurchaseID" | table
heading "Company file demo.myo: supplier cards"
company "select s.CardRecordID as Id, s.CardIdentification as CardID, s.Name,
                 ifnull(a.City, '') as City, ifnull(a.ContactName, '') as Contact,
                 t.TermsOfPaymentID as Terms, t.BalanceDueDays as Days
          from Suppliers s left join Terms t on t.TermsID = s.TermsID
          left join Address a on a.CardRecordID = s.CardRecordID and a.Location = 1
          order by s.CardRecordID" | table
heading "Counts after the first run"
counts
first_counts="$(counts)"
duplicates="$(count "select count(*) from (select Memo from GeneralJournals group by Memo having count(*) > 1)")"
[ "$duplicates" = "0" ] || problems+=("$duplicates journal memos are in the company file more than once")

section "Second run: the same three batches back in pending/"
cp "$demo"/pending/History/*.dat "$demo/pending/"
for batch in "$demo"/pending/*.dat; do
    echo "  ${batch#"$demo"/}"
done
run_link second 0 || problems+=("the second run did not end with exit status 0")
heading "Counts after the second run"
counts
[ "$(counts)" = "$first_counts" ] || problems+=("the second run changed what the company file holds")

section "Third run: the same transactions exported again as new batches 201 to 203"
number=201
for scenario in purchases sales inventory; do
    batch="$("$bindir/tervano-export" --scenario demo/$scenario.json --batch $number --out "$demo/pending")"
    echo "  ${batch#"$demo"/}"
    number=$((number + 1))
done
echo "  Expected: the link finds each transaction's tag in the company file (\"Record exists in"
echo "  MYOB\"), so the transactions stay \"Ready to Send\" and the batches are acknowledged as"
echo "  failed with only the unmapped sales invoice listed; supplier cards are updated, not added."
run_link third 1 || problems+=("the third run did not end with exit status 1 (found in MYOB)")
heading "Acknowledgement files of the third run"
for ack in "$demo"/processed/ACC_20[123].dat; do
    if [ -e "$ack" ]; then acknowledgement "$ack"; fi
done
heading "Counts after the third run"
counts
[ "$(counts)" = "$first_counts" ] || problems+=("the third run changed what the company file holds")

section "Posting reports (Reports/)"
reports=("$demo"/Reports/PostingReport_*.html)
if [ -e "${reports[0]}" ]; then
    for report in "${reports[@]}"; do
        echo "  ${report#"$demo"/}"
    done
    echo "  Open one in a browser, or with \"View report\" in the window after a run."
else
    echo "  none"
fi
[ "${#reports[@]}" -eq 3 ] && [ -e "${reports[0]}" ] || problems+=("expected one posting report per run in Reports/")

section "Result"
echo "  Link folder: ${demo#"$PWD"/} (company file ${demo#"$PWD"/}/demo.myo)"
echo "  Run by hand: . ${demo#"$PWD"/}/env.sh && ${bindir#"$PWD"/}/tervanomyob"
if [ ${#problems[@]} -eq 0 ]; then
    echo "  As expected: three batches acknowledged, the unmapped line failed in ACC_102.dat,"
    echo "  the second and third runs posted nothing; each run left its report in Reports/."
    exit 0
fi
for problem in "${problems[@]}"; do
    echo "  NOT AS EXPECTED: $problem"
done
exit 1
