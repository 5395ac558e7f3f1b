#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, when any is missing.
set -euo pipefail
packages=(
    g++ clang clang-format clang-tidy cmake ninja-build make pkg-config
    qt6-base-dev libqt6sql6-ibase libqt6sql6-odbc
    firebird3.0-server-core firebird3.0-utils firebird-dev libfbclient2
    unixodbc unixodbc-dev odbcinst
    libsqlite3-dev sqlite3
    libgtest-dev libbenchmark-dev
    xvfb xauth openbox
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi
echo "Installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
    SUDO=sudo
else
    SUDO=
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
