#!/bin/sh
# Every pair of file_spec_match_scan_bench's families, each in a process of
# its own, JOBS at a time, each given at most LIMIT seconds (10 unless set).
# Prints, per family, how many pairs took over 100 ms and over 1 s, how many
# were not decided within LIMIT, the median, and the five slowest.
#   bench/file_spec_match_scan.sh [build folder [jobs]]     (FAMILIES to choose)
build=${1:-build}
jobs=${2:-4}
bench="$build/bench/file_spec_match_scan_bench"
limit=${LIMIT:-10}
[ -x "$bench" ] || { echo "file_spec_match_scan.sh: $bench is not built" >&2; exit 2; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for family in ${FAMILIES:-repeat random dots}; do
    count=$("$bench" --count "$family")
    seq 0 $((count - 1)) | xargs -P "$jobs" -I '{}' sh -c \
        "timeout $limit '$bench' --run $family {} || echo '   not decided within $limit s: pair {}'" >"$out"
    echo "$family: $count pairs, $(awk '$2 == "ms" && $1 > 100' "$out" | wc -l) over 100 ms," \
        "$(awk '$2 == "ms" && $1 > 1000' "$out" | wc -l) over 1 s, $(grep -c 'not decided' "$out") not decided within $limit s;" \
        "median $(awk '$2 == "ms" { print $1 }' "$out" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }') ms"
    grep 'not decided' "$out" | head -3
    sort -n -r "$out" | grep ' ms ' | head -5
done
