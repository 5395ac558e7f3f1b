#!/usr/bin/env bash
# Makes a complete demo link folder: staging database, sandbox company file, the stand-in
# driver registered in a private odbcinst.ini, settings, account and tax code mappings, the
# ERP's lookup files and three batches waiting in the pending folder.
#
#   scripts/demo-folder.sh [--force] DIR [BINDIR]
#
# BINDIR holds the executables (default: build/bin of this checkout); the driver library is
# taken from BINDIR/../lib. DIR must be empty or missing; --force clears a folder that this
# script made before (never any other). The link then runs against DIR with the variables of
# DIR/env.sh:
#   . DIR/env.sh && BINDIR/tervanomyob BACKGROUND
set -euo pipefail

usage() {
    echo "usage: $0 [--force] DIR [BINDIR]" >&2
    exit 2
}

force=0
args=()
for arg in "$@"; do
    case "$arg" in
    --force) force=1 ;;
    -h | --help) usage ;;
    -*) echo "demo-folder: unknown option $arg" >&2; usage ;;
    *) args+=("$arg") ;;
    esac
done
if [ ${#args[@]} -lt 1 ] || [ ${#args[@]} -gt 2 ]; then
    usage
fi

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
templates="$here/demo"
bindir="${args[1]:-$here/build/bin}"
[ -d "$bindir" ] || { echo "demo-folder: no folder $bindir (build first)" >&2; exit 1; }
bindir="$(cd "$bindir" && pwd)"
libdir="$(cd "$bindir/../lib" 2>/dev/null && pwd)" || {
    echo "demo-folder: no folder $bindir/../lib (the driver library)" >&2
    exit 1
}
# The versioned file, which the driver manager loads without following links.
driver="$libdir/libodbcmyob.so"
for candidate in "$libdir"/libodbcmyob.so.*.*.*; do
    [ -f "$candidate" ] && driver="$candidate" && break
done
for tool in stagingdb myob-sandbox tablefile tervano-export; do
    [ -x "$bindir/$tool" ] || { echo "demo-folder: $bindir/$tool is missing (build it first)" >&2; exit 1; }
done
[ -f "$driver" ] || { echo "demo-folder: the driver library is missing in $libdir" >&2; exit 1; }

dir="${args[0]}"
if [ -e "$dir" ] && [ ! -d "$dir" ]; then
    echo "demo-folder: $dir exists and is not a folder" >&2
    exit 1
fi
# The paths go into JSON text and env.sh as they are.
absolute="$dir"
[ "${dir#/}" != "$dir" ] || absolute="$PWD/$dir"
case "$absolute" in
*[[:cntrl:]]* | *'"'* | *\\*)
    echo "demo-folder: $absolute: a folder name with a quote, a backslash or a control character is not supported" >&2
    exit 1
    ;;
esac
# Marks a folder made here, so that --force never clears a folder that was not.
marker=".tervano-demo-folder"
if [ -d "$dir" ] && [ -n "$(find "$dir" -mindepth 1 -maxdepth 1 -print -quit)" ]; then
    if [ "$force" -ne 1 ]; then
        echo "demo-folder: $dir is not empty (give --force to clear it)" >&2
        exit 1
    fi
    if [ ! -f "$dir/$marker" ]; then
        echo "demo-folder: $dir was not made by this script; --force clears only such folders" >&2
        exit 1
    fi
    # Clears the contents, not the folder itself, so a folder that is a mount or a link stays.
    find "$dir" -mindepth 1 -maxdepth 1 -exec rm -rf {} +
fi
mkdir -p "$dir"
touch "$dir/$marker"
dir="$(cd "$dir" && pwd)"

# Writes a table file from a JSON template, replacing @NAME@ markers by the given values.
# The values are plain paths and names, checked above to need no JSON escaping.
build_table() {
    local template="$1" target="$2"
    shift 2
    local text
    text="$(cat "$template")"
    while [ $# -ge 2 ]; do
        text="${text//"@$1@"/$2}"
        shift 2
    done
    local json
    json="$dir/.build-$(basename "$target").json"
    printf '%s\n' "$text" >"$json"
    "$bindir/tablefile" build "$json" "$target" >/dev/null
    rm -f "$json"
}

echo "Demo link folder: $dir"

"$bindir/stagingdb" create "$dir/zudavo.fdb" >/dev/null
echo "  staging database   zudavo.fdb"

"$bindir/myob-sandbox" create "$dir/demo.myo" --edition 0 --demo >/dev/null
echo "  company file       demo.myo (edition 0, demo data)"

driver_name="MYOB ODBC Driver (stand-in)"
"$bindir/myob-sandbox" register --odbcinst "$dir/odbc" --name "$driver_name" --driver "$driver" >/dev/null
echo "  driver             \"$driver_name\" in odbc/odbcinst.ini ($driver)"

mkdir -p "$dir/pending/History" "$dir/processed"
echo "  folders            pending/, pending/History/, processed/"

build_table "$templates/alsetup.json" "$dir/alsetup.cfg" \
    PENDING "$dir/pending/" PROCESSED "$dir/processed/" COMPANYFILE "$dir/demo.myo" \
    DRIVERNAME "$driver_name"
chmod 600 "$dir/alsetup.cfg"
build_table "$templates/accmap.json" "$dir/accmap.cfg"
build_table "$templates/taxmap.json" "$dir/taxmap.cfg"
echo "  settings, mappings alsetup.cfg, accmap.cfg (SALES-WEB left unmapped), taxmap.cfg"

"$bindir/tervano-export" --lookups --out "$dir/pending" >/dev/null
for scenario in purchases sales inventory; do
    batch="$("$bindir/tervano-export" --scenario "$templates/$scenario.json" --out "$dir/pending")"
    echo "  batch              pending/$(basename "$batch") ($scenario)"
done
echo "  lookups            pending/costcentre.lup, pending/taxcodes.lup"

{
    echo "# Source this file to run the link against the demo folder:"
    echo "#   . $dir/env.sh && $bindir/tervanomyob BACKGROUND"
    printf 'export TERVANOMYOB_HOME=%q\n' "$dir"
    printf 'export ODBCSYSINI=%q\n' "$dir/odbc"
} >"$dir/env.sh"
echo "  environment        env.sh (TERVANOMYOB_HOME, ODBCSYSINI)"
