#!/usr/bin/env bash
# install_test.sh BUILD_DIR MODE ARTIFACTS: installs the build with
# `cmake --install` and checks what it installed (installed_checks.sh).
#   MODE destdir: DESTDIR=<scratch root> --prefix /usr, as a package build does;
#   MODE prefix:  --prefix "<scratch>/Домашняя папка/.local", as a user
#                 installing into ~/.local does (a folder name outside ASCII).
set -euo pipefail
build=$1 mode=$2 artifacts=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/virtual-display.sh"
fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/program.log" ] && sed 's/^/program: /' "$work/program.log" >&2
    exit 1
}
. "$here/installed_checks.sh"

case $mode in
    destdir)
        DESTDIR=$work/root cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
            fail "cmake --install: $(tail -n 20 "$work/install.log")"
        prefix=$work/root/usr
        # Nothing lands outside the prefix.
        [ "$(ls "$work/root")" = usr ] || fail "installed outside /usr: $(ls "$work/root")"
        ;;
    prefix)
        prefix="$work/Домашняя папка/.local"
        cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
            fail "cmake --install: $(tail -n 20 "$work/install.log")"
        ;;
    *) fail "unknown mode $mode" ;;
esac
installed_checks "$prefix" "$artifacts"
echo "PASS"
