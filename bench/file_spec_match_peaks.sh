#!/bin/sh
# Every hostile pair of file_spec_match_bench decided once, each in a process
# of its own, so that the peak memory printed is that pair's: as MatchFileSpec
# decides it, and for the smaller ones as the memoised search did (given at
# most LIMIT seconds, 60 unless set).
#   bench/file_spec_match_peaks.sh [build folder]
build=${1:-build}
bench="$build/bench/file_spec_match_bench"
limit=${LIMIT:-60}
for kind in star-dots/star-a star-dots/star-a-dots star-dots/dot-star stars-x/letters letters/star-letters star-runs/letters \
        random/random star-dots/star-a-dot-star-dots dot-star-dots/star-a both-dots/star-a-dot-star-dots both-dots/star-a-dots \
        star-a-x/dot-star-a-star star-a-x/ab-dot-star star-dot-a-dots/star-ab-dot star-dot-a-dot-star-dots/star-ab-dot \
        star-dot-x/a-dot-star random-star-a-x/random-ab-dot-star random-star-a-x/random-dot-star-b-ab \
        random-star-dot-x/random-a-dot-star a-star-x/star-a-dot-star star-a-dot/star-ab star-dot-star-a/star-a \
        a-dot-b/star-dot a-dot-b/stars star-q/dot-star-q-dot-dots letter-star/star-letter-dot-star \
        star-letter/star-letter-dot-star star-q-star/dot-star-a-q; do
    for length in 300 6000 65534; do
        timeout "$limit" "$bench" --pair "$kind" "$length" || echo "$kind $length: not decided within $limit s"
    done
    timeout "$limit" "$bench" --pair "$kind" 300 search || echo "$kind 300 (search): not decided within $limit s"
done
