#!/usr/bin/env bash
# package_test.sh SOURCE_DIR ARTIFACTS: builds the Debian package with
# scripts/build-package (which fails on any lintian error), checks its
# control fields and contents, unpacks it into a scratch root with dpkg -x and
# checks the installed program and tools there (installed_checks.sh).
set -euo pipefail
source_dir=$1 artifacts=$2
here=$(cd "$(dirname "$0")" && pwd)
for tool in dpkg-buildpackage dh lintian; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (packages dpkg-dev, debhelper, lintian)"
        exit 77
    fi
done
if ! dpkg-query -W -f='${Status}' mueller7-dict 2>/dev/null | grep -q ' installed$'; then
    echo "SKIP: mueller7-dict, the package's data source, is not installed"
    exit 77
fi
. "$here/../../scripts/virtual-display.sh"
fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/program.log" ] && sed 's/^/program: /' "$work/program.log" >&2
    exit 1
}
. "$here/installed_checks.sh"

mkdir -p "$artifacts"
"$source_dir/scripts/build-package" "$artifacts" >"$work/build-package.log" 2>&1 ||
    fail "scripts/build-package: $(tail -n 30 "$work/build-package.log")"
cat "$work/build-package.log"
deb=$(ls "$artifacts"/dictionary_*.deb)
lintian "$deb" >"$work/lintian.log" 2>&1 || true
! grep -q '^E:' "$work/lintian.log" || fail "lintian: $(grep '^E:' "$work/lintian.log")"

# Depends found by dpkg-shlibdeps: the Qt libraries, zlib, libc. mkdata
# writes the page archives itself, so libarchive is none of them.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libqt6widgets6 libqt6gui6 libqt6core6 zlib1g libstdc++6; do
    printf '%s\n' "$depends" | grep -q "\b$library\b" || fail "Depends lacks $library: $depends"
done
printf '%s\n' "$depends" | grep -q 'libarchive' && fail "Depends names libarchive: $depends"
# Reproducible, as Debian's reproducible-builds work checks it: a second
# build of the same tree (in another temporary folder, at another time) gives
# the same package, byte for byte.
mkdir -p "$artifacts/second"
"$source_dir/scripts/build-package" "$artifacts/second" >"$work/build-package-2.log" 2>&1 ||
    fail "scripts/build-package (second build): $(tail -n 30 "$work/build-package-2.log")"
second=$(ls "$artifacts"/second/dictionary_*.deb)
if ! cmp -s "$deb" "$second"; then
    mkdir -p "$work/first-tree" "$work/second-tree"
    dpkg-deb -R "$deb" "$work/first-tree"
    dpkg-deb -R "$second" "$work/second-tree"
    fail "two builds of the same tree differ: $(diff -rq "$work/first-tree" "$work/second-tree" | head -n 10)"
fi
# A Wayland session (Debian's GNOME default) asks Qt for its wayland plugin,
# which libqt6gui6 lacks (it carries xcb, not wayland).
recommends=$(dpkg-deb -f "$deb" Recommends)
printf '%s\n' "$recommends" | grep -q '\bqt6-wayland\b' || fail "Recommends lacks qt6-wayland: $recommends"
# The data folder is compiled from mueller7-dict's GPL text: its source
# package, at the version the data came from, is named in Built-Using.
mueller_source=$(dpkg-query -W -f='${source:Package} (= ${source:Version})' mueller7-dict)
built_using=$(dpkg-deb -f "$deb" Built-Using)
[ "$built_using" = "$mueller_source" ] || fail "Built-Using is \"$built_using\", not \"$mueller_source\""
# Every file under /usr; the copyright file credits the Mueller dictionary and its licence.
dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v '^\./$' | grep -v '^\./usr/' && fail "files outside /usr"
dpkg-deb -x "$deb" "$work/root"
copyright=$work/root/usr/share/doc/dictionary/copyright
grep -q 'Mueller' "$copyright" && grep -q 'Starostin' "$copyright" && grep -q 'GPL-2+' "$copyright" ||
    fail "the copyright file does not credit the Mueller dictionary and its licence"
[ "$(wc -l <"$work/root/usr/lib/dictionary/data/cfg/text.cd")" -gt 40000 ] ||
    fail "the package does not carry the Mueller dictionary"

installed_checks "$work/root/usr" "$artifacts"
echo "PASS: $deb"
