#!/usr/bin/env bash
# Whole process, in one hyperfine run: our zipcat against Info-ZIP "unzip -p",
# "7z x -so" and "bsdtar -xOf", each extracting the Mueller dictionary text
# (Debian mueller7-dict, about 9 MB) from an archive encrypted with the
# traditional cipher and deflated by Info-ZIP zip -9, writing to /dev/null.
# A second zipcat (OTHER_ZIPCAT, e.g. a build of an older commit) may be
# timed beside it. Target: zipcat at most 0.67 of each peer's time.
#
#   bench/zipcat_peers.sh [BUILD_DIR] [OTHER_ZIPCAT]     (default: build)
#   packages: scripts/lib.sh DICT_BENCH_PACKAGES
set -euo pipefail
build=${1:-build}
other=${2:-}
zipcat="$build/tools/zipcat"
. "$(dirname "$0")/../scripts/lib.sh"
dict=$(dict_mueller_dict)
password=73064918250462839157
for tool in hyperfine zip unzip 7z bsdtar gzip; do
    command -v "$tool" >/dev/null || { echo "zipcat_peers.sh: $tool is not installed (scripts/lib.sh DICT_BENCH_PACKAGES)" >&2; exit 2; }
done
[ -x "$zipcat" ] || { echo "zipcat_peers.sh: $zipcat is not built" >&2; exit 2; }
[ -n "$dict" ] && [ -f "$dict" ] || { echo "zipcat_peers.sh: mueller7.dict.dz not found (install Debian mueller7-dict or set DICT_MUELLER7_DICT)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gzip -dc "$dict" >"$work/mueller7.dict"
(cd "$work" && zip -q -9 -P "$password" mueller.zip mueller7.dict)
archive="$work/mueller.zip"
# Every program must deliver the same bytes before it is timed.
"$zipcat" -P "$password" "$archive" mueller7.dict | cmp - "$work/mueller7.dict"
unzip -p -P "$password" "$archive" mueller7.dict | cmp - "$work/mueller7.dict"
7z x -so -p"$password" "$archive" mueller7.dict 2>/dev/null | cmp - "$work/mueller7.dict"
bsdtar -xOf "$archive" --passphrase "$password" mueller7.dict | cmp - "$work/mueller7.dict"
commands=(-n zipcat "$zipcat -P $password $archive mueller7.dict")
if [ -n "$other" ]; then
    "$other" -P "$password" "$archive" mueller7.dict | cmp - "$work/mueller7.dict"
    commands+=(-n "zipcat (other)" "$other -P $password $archive mueller7.dict")
fi
hyperfine --warmup 3 --runs 30 -N --output=null \
    "${commands[@]}" \
    -n "unzip -p" "unzip -p -P $password $archive mueller7.dict" \
    -n "7z x -so" "7z x -so -p$password $archive mueller7.dict" \
    -n "bsdtar -xOf" "bsdtar -xOf $archive --passphrase $password mueller7.dict"
