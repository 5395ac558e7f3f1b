#!/usr/bin/env bash
# Runs every fuzz target in a folder for a bounded time each; fails on the first crash.
set -euo pipefail
dir=$1
seconds=${2:-20}
shopt -s nullglob
targets=("$dir"/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then
    echo "no fuzz targets in $dir"
    exit 0
fi
for target in "${targets[@]}"; do
    name=$(basename "$target")
    corpus="build-fuzz/corpus/$name"
    mkdir -p "$corpus"
    echo "== $name for ${seconds}s"
    "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 \
        -artifact_prefix="build-fuzz/$name-" "$corpus" 2>&1 | tail -n 3
done
