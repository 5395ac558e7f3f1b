#!/usr/bin/env bash
# Takes the README's pictures of the window: the real program under a virtual X display
# (Xvfb), once on a link folder without settings and once on a fresh demo folder. The
# screenshot tool (tools/screenshots: the program with a tour added) takes the pictures itself
# into the folder TERVANOMYOB_SCREENSHOT_DIR names.
#
#   scripts/screenshots.sh [BINDIR] [OUTDIR]     (defaults: build/bin, docs/screenshots)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bindir="$(cd "${1:-$here/build/bin}" && pwd)"
outdir="${2:-$here/docs/screenshots}"
mkdir -p "$outdir"
outdir="$(cd "$outdir" && pwd)"
for tool in xvfb-run openbox; do
    command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing (make deps)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One program run at 1280x800 under a small window manager (for the title bars and frames);
# a run that hangs is stopped after two minutes.
shoot() {
    local home="$1" odbc="$2" argument="${3:-}"
    XDG_CONFIG_HOME="$work/config" \
    TERVANOMYOB_HOME="$home" ODBCSYSINI="$odbc" TERVANOMYOB_SCREENSHOT_DIR="$outdir" \
        QT_QPA_PLATFORM=xcb timeout 120 \
        xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
            openbox >/dev/null 2>&1 &
            wm=$!
            sleep 1
            "$0" $1
            status=$?
            kill "$wm" 2>/dev/null
            exit $status' "$bindir/tervanomyob-screenshots" "$argument"
}

# A demo folder whose settings file is gone: the settings message of a first start.
bash "$here/scripts/demo-folder.sh" "$work/empty" "$bindir" >/dev/null
rm -f "$work/empty/alsetup.cfg"
shoot "$work/empty" "$work/empty/odbc"

# The demo folder as made: the pages, the progress window during a run, the grid after it,
# and the update dialog for a newer release offered by a local stand-in of the maker's site
# (when python3 is there to serve it).
bash "$here/scripts/demo-folder.sh" "$work/demo" "$bindir" >/dev/null
if command -v python3 >/dev/null; then
    mkdir -p "$work/site/Update/Tervano"
    printf 'CURRENT_VERSION=9.1.0.0,,/Update/Tervano/Release-9.1.htm\n' \
        >"$work/site/Update/Tervano/Updatesmyob.htm"
    port=$((20000 + RANDOM % 20000))
    python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work/site" >/dev/null 2>&1 &
    server=$!
    trap 'kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
    sleep 1
    export TERVANOMYOB_UPDATE_SITE="http://127.0.0.1:$port"
fi
shoot "$work/demo" "$work/demo/odbc"

# With the developer switch: the MYOB structure tab on a fresh demo folder.
bash "$here/scripts/demo-folder.sh" "$work/debug" "$bindir" >/dev/null
shoot "$work/debug" "$work/debug/odbc" FULLDEBUG

ls -1 "$outdir"/*.png
