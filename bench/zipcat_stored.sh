#!/usr/bin/env bash
# zipcat against Info-ZIP unzip -p on one stored, encrypted 64 MB entry, in one
# hyperfine run. Target: zipcat takes at most as long.
#
#   bench/zipcat_stored.sh [BUILD_DIR]     (default: build)
set -euo pipefail
build=${1:-build}
zipcat="$build/tools/zipcat"
for program in zip unzip hyperfine; do
    command -v "$program" >/dev/null || { echo "zipcat_stored: $program is not installed" >&2; exit 1; }
done
[ -x "$zipcat" ] || { echo "zipcat_stored: build $zipcat first" >&2; exit 1; }
zipcat=$(cd "$(dirname "$zipcat")" && pwd)/zipcat

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
password=73064918250462839157
head -c $((64 << 20)) /dev/urandom >"$work/page.rtf"
(cd "$work" && zip -q -0 -P "$password" page.cd page.rtf)

# Both must deliver the same bytes before their times mean anything.
"$zipcat" -P "$password" "$work/page.cd" page.rtf | cmp - "$work/page.rtf"
unzip -p -P "$password" "$work/page.cd" page.rtf | cmp - "$work/page.rtf"

hyperfine --warmup 2 --runs 10 \
    -n zipcat "'$zipcat' -P $password '$work/page.cd' page.rtf > /dev/null" \
    -n 'unzip -p' "unzip -p -P $password '$work/page.cd' page.rtf > /dev/null"
