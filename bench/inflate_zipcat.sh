#!/usr/bin/env bash
# Whole process, side by side with hyperfine: our zipcat against Info-ZIP
# "unzip -p" extracting the Mueller dictionary text (Debian mueller7-dict,
# about 9 MB) from an encrypted archive made by Info-ZIP zip -9, both writing
# to /dev/null.
#
#   bench/inflate_zipcat.sh [BUILD_DIR]     (default: build)
set -euo pipefail
build=${1:-build}
zipcat="$build/tools/zipcat"
. "$(dirname "$0")/../scripts/lib.sh"
dict=$(dict_mueller_dict)
password=73064918250462839157
for tool in hyperfine zip unzip gzip; do
    command -v "$tool" >/dev/null || { echo "inflate_zipcat.sh: $tool is not installed" >&2; exit 2; }
done
[ -x "$zipcat" ] || { echo "inflate_zipcat.sh: $zipcat is not built" >&2; exit 2; }
[ -n "$dict" ] && [ -f "$dict" ] || { echo "inflate_zipcat.sh: mueller7.dict.dz not found (install Debian mueller7-dict or set DICT_MUELLER7_DICT)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gzip -dc "$dict" >"$work/mueller7.dict"
(cd "$work" && zip -q -9 -P "$password" mueller.zip mueller7.dict)
# Both must deliver the same bytes before they are timed.
"$zipcat" -P "$password" "$work/mueller.zip" mueller7.dict | cmp - "$work/mueller7.dict"
unzip -p -P "$password" "$work/mueller.zip" mueller7.dict | cmp - "$work/mueller7.dict"
hyperfine --warmup 3 --runs 30 -N \
    "$zipcat -P $password $work/mueller.zip mueller7.dict" \
    "unzip -p -P $password $work/mueller.zip mueller7.dict"
