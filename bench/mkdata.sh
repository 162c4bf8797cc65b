#!/usr/bin/env bash
# bench/mkdata.sh [BUILD_DIR]: how long BUILD_DIR/tools/mkdata takes to compile
# the full Mueller dictionary (Debian's mueller7-dict) and how large the data
# folder it writes is. Targets on the project's machine: 20 s and 40 MB.
# Where Debian's hunspell-ru is installed, the build with the forms of the
# Russian terms (--forms) runs side by side with the one without; where
# wordnet-base is installed too, that build also orders the headwords of a
# term by WordNet's sense counts (--frequency), as scripts/build-data does.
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

files=$(dpkg -L hunspell-ru 2>/dev/null || true)
aff=$(printf '%s\n' "$files" | grep '/ru_RU\.aff$' | head -n 1 || true)
dic=$(printf '%s\n' "$files" | grep '/ru_RU\.dic$' | head -n 1 || true)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
names=(terms)
commands=("'$mkdata' --dictd '$index' '$dict' --out '$scratch/terms'")
if [ -f "$aff" ] && [ -f "$dic" ]; then
    names+=(forms)
    counts=$(dpkg -L wordnet-base 2>/dev/null | grep '/cntlist\.rev$' | head -n 1 || true)
    frequency=
    [ -f "$counts" ] && frequency=" --frequency '$(dirname "$counts")'"
    commands+=("'$mkdata' --dictd '$index' '$dict' --out '$scratch/forms' --forms '$aff' '$dic'$frequency")
else
    echo "bench/mkdata.sh: hunspell-ru is not installed; timing the build without forms only" >&2
fi

if command -v hyperfine >/dev/null 2>&1; then
    hyperfine --warmup 1 --runs 3 --export-markdown "$scratch/times.md" "${commands[@]}"
    cat "$scratch/times.md"
else
    for command in "${commands[@]}"; do
        /usr/bin/env time -f "%e s elapsed, %M KiB peak memory: $command" bash -c "$command" 2>&1
    done
fi

for name in "${names[@]}"; do
    out=$scratch/$name
    [ -d "$out" ] || { echo "bench/mkdata.sh: $out was not built" >&2; exit 1; }
    bytes=$(du -s --apparent-size -B1 "$out" | cut -f1)
    blocks=$(du -s -B1 "$out" | cut -f1)
    echo "data folder ($name): $(numfmt --to=iec "$bytes") of file contents ($bytes bytes), $(numfmt --to=iec "$blocks") on disk"
    for part in cfg page term; do
        echo "  $part/: $(du -s --apparent-size -B1 "$out/$part" | cut -f1) bytes in $(find "$out/$part" -type f | wc -l) files"
    done
    echo "  rows of the term index: $(grep -c $'\r' "$out/cfg/lb.bs")"
done
