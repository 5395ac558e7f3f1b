#!/usr/bin/env bash
# Installs the build into a scratch prefix, makes a demo link folder with the installed scripts
# and programs, and runs the installed program's background job on it: what `cmake --install`
# lays out is enough to run the link unattended, with neither the build nor the source tree.
#
#   installed-demo.sh BUILD_DIR SCRATCH_DIR
# The scratch folder is removed when everything came out as expected and kept otherwise.
set -euo pipefail
build="$1"
scratch="$2"
rm -rf "$scratch"
mkdir -p "$scratch"
prefix="$scratch/prefix"
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" || fail "cmake --install (see $scratch/install.log)"

for file in bin/tervanomyob bin/tablefile bin/stagingdb bin/myob-sandbox bin/tervano-export \
    share/tervano/README.md share/tervano/systemd/tervano-link.service \
    share/tervano/systemd/tervano-link.timer share/tervano/scripts/demo.sh \
    share/tervano/scripts/demo-folder.sh share/tervano/demo/sales.json; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
done
drivers=("$prefix"/lib/libodbcmyob.so.*.*.*)
[ -f "${drivers[0]}" ] || fail "the driver library is not installed in lib/"
grep -qx "ExecStart=$prefix/bin/tervanomyob BACKGROUND" "$prefix/share/tervano/systemd/tervano-link.service" ||
    fail "the installed service does not start the installed program"

link="$scratch/link"
"$prefix/share/tervano/scripts/demo-folder.sh" "$link" "$prefix/bin" >"$scratch/demo-folder.log" ||
    fail "demo-folder.sh (see $scratch/demo-folder.log)"
grep -q "Driver=${drivers[0]}\$" "$link/odbc/odbcinst.ini" || fail "the demo folder does not use the installed driver"

status=0
(
    # shellcheck source=/dev/null
    . "$link/env.sh"
    exec "$prefix/bin/tervanomyob" BACKGROUND
) >"$scratch/summary.txt" 2>&1 || status=$?
cat "$scratch/summary.txt"
# Batch 102 holds a sales invoice line on a cost centre left unmapped on purpose: exit status 1.
[ "$status" -eq 1 ] || fail "tervanomyob BACKGROUND ended with exit status $status, not 1"
acks=("$link"/processed/ACC_*.dat)
[ "${#acks[@]}" -eq 3 ] || fail "expected three acknowledgement files, found ${#acks[@]}"
journals="$("$prefix/bin/myob-sandbox" sql "$link/demo.myo" "select count(*) from GeneralJournals" | sed -n 2p)"
[ "${journals:-0}" -gt 0 ] || fail "the company file holds no journal entries after the run"

rm -rf "$scratch"
