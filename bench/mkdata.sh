#!/usr/bin/env bash
# bench/mkdata.sh [BUILD_DIR]: how long BUILD_DIR/tools/mkdata takes to compile
# the full Mueller dictionary (Debian's mueller7-dict) and how large the data
# folder it writes is. Targets on the project's machine: 20 s and 40 MB.
#
# The dictd files are found through dpkg, or named by DICT_MUELLER7_INDEX and
# DICT_MUELLER7_DICT. Runs hyperfine where it is installed (3 runs after a
# warm-up), else one timed run.
set -euo pipefail
build=${1:-build}
mkdata=$build/tools/mkdata
[ -x "$mkdata" ] || { echo "bench/mkdata.sh: $mkdata is missing; build first" >&2; exit 1; }

index=${DICT_MUELLER7_INDEX:-}
dict=${DICT_MUELLER7_DICT:-}
if [ -z "$index" ] || [ -z "$dict" ]; then
    files=$(dpkg -L mueller7-dict 2>/dev/null || true)
    index=$(printf '%s\n' "$files" | grep '/mueller7\.index$' | head -n 1 || true)
    dict=$(printf '%s\n' "$files" | grep '/mueller7\.dict\.dz$' | head -n 1 || true)
fi
if [ ! -f "$index" ] || [ ! -f "$dict" ]; then
    echo "bench/mkdata.sh: mueller7-dict is not installed (apt-get install mueller7-dict)" >&2
    exit 1
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
out=$scratch/data

if command -v hyperfine >/dev/null 2>&1; then
    hyperfine --warmup 1 --runs 3 --export-markdown "$scratch/times.md" \
        "'$mkdata' --dictd '$index' '$dict' --out '$out'"
    cat "$scratch/times.md"
else
    /usr/bin/env time -f "mkdata: %e s elapsed, %M KiB peak memory" \
        "$mkdata" --dictd "$index" "$dict" --out "$out" 2>&1 ||
        { TIMEFORMAT='mkdata: %R s elapsed'; time "$mkdata" --dictd "$index" "$dict" --out "$out"; }
fi
[ -d "$out" ] || "$mkdata" --dictd "$index" "$dict" --out "$out" >/dev/null

bytes=$(du -s --apparent-size -B1 "$out" | cut -f1)
blocks=$(du -s -B1 "$out" | cut -f1)
echo "data folder: $(numfmt --to=iec "$bytes") of file contents ($bytes bytes), $(numfmt --to=iec "$blocks") on disk"
for part in cfg page term; do
    echo "  $part/: $(du -s --apparent-size -B1 "$out/$part" | cut -f1) bytes in $(find "$out/$part" -type f | wc -l) files"
done
