#!/usr/bin/env bash
# Runs the link's background job on the demo link folder build/demo and prints its log.
set -euo pipefail
cd "$(dirname "$0")/.."
demo="$PWD/build/demo"
mkdir -p "$demo"
rm -rf "$demo/Background_Logs"
# The staging database is delivered with the program; the demo folder gets a new one once.
[ -f "$demo/zudavo.fdb" ] || build/bin/stagingdb create "$demo/zudavo.fdb"

echo "== Demo link folder: $demo"
TERVANOMYOB_HOME="$demo" build/bin/tervanomyob BACKGROUND
log=$(ls -t "$demo"/Background_Logs/*.log | head -n 1)
echo "== Background log: $log"
tr -d '\r' < "$log"
