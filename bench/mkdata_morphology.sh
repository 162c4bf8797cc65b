#!/usr/bin/env bash
# bench/mkdata_morphology.sh [MKDATA] [OTHER_MKDATA]: time and peak memory of
# mkdata --forms (over the Mueller dictionary, else the sample) on Hunspell
# files made to hurt the morphology reader, beside the real hunspell-ru files
# where they are installed: one class of 25,000 and of 50,000 suffix rules,
# one stem with 3 M and 30 M flags on many lines and on one line, and a 60 MB
# condition (refused by a bounded reader). With a second
# mkdata (an older build), both run side by side on the same files. Each run
# is cut off after 200 s.
set -uo pipefail
mkdata=${1:-build/tools/mkdata}
other=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import sys, os
w = sys.argv[1]
def letters(i, n):
    return bytes(0xE0 + (i >> (5 * k)) % 32 for k in range(n))
def write(name, aff, dic):
    open(os.path.join(w, name + ".aff"), "wb").write(aff)
    open(os.path.join(w, name + ".dic"), "wb").write(dic)
dom = "дом".encode("cp1251")
for n in (25000, 50000):
    aff = b"SET microsoft-cp1251\nSFX A Y %d\n" % n + b"".join(b"SFX A 0 " + letters(i, 4) + b" .\n" for i in range(n))
    write("rules%d" % n, aff, b"1\n" + dom + b"/A\n")
aff = b"SET microsoft-cp1251\nSFX A Y 1\nSFX A 0 \xfb .\n"
for count in (3, 30):
    # Lines of one stem with 1,000 flags each (the bound), count M flags in all.
    line = dom + b"/" + bytes(0x21 + i % 90 for i in range(1000)) + b"\n"
    write("lines%dM" % count, aff, b"%d\n" % (count * 1000) + line * (count * 1000))
    # One stem line of count M long flags, 40,000 distinct (refused past the bound).
    pairs = [bytes((0x30 + v // 200, 0x30 + v % 200)) for v in range(40000)]
    flags = b"".join(pairs[i % 40000] for i in range(count * 1000000))
    write("flags%dM" % count, b"SET microsoft-cp1251\nFLAG long\n", b"1\n" + dom + b"/" + flags + b"\n")
write("condition60MB", b"SET microsoft-cp1251\nSFX A Y 1\nSFX A 0 \xe0 " + b"." * (60 << 20) + b"\n", b"1\n" + dom + b"/A\n")
PY
cases="rules25000 rules50000 lines3M lines30M flags3M flags30M condition60MB"
# The page build over the Mueller dictionary where it is installed, else the sample.
index=$(dpkg -L mueller7-dict 2>/dev/null | grep '/mueller7\.index$' | head -n 1 || true)
dict=$(dpkg -L mueller7-dict 2>/dev/null | grep '/mueller7\.dict\.dz$' | head -n 1 || true)
if [ -f "$index" ] && [ -f "$dict" ]; then source=(--dictd "$index" "$dict"); else source=(--sample); fi
aff=$(dpkg -L hunspell-ru 2>/dev/null | grep '/ru_RU\.aff$' | head -n 1 || true)
dic=$(dpkg -L hunspell-ru 2>/dev/null | grep '/ru_RU\.dic$' | head -n 1 || true)
if [ -f "$aff" ] && [ -f "$dic" ]; then
    cp "$aff" "$work/hunspell-ru.aff"
    cp "$dic" "$work/hunspell-ru.dic"
    cases="hunspell-ru $cases"
fi
printf '%-14s %-10s %8s %10s %6s  %s\n' case program seconds "peak MB" exit "first line of the error"
for name in $cases; do
    input=$(($(stat -c %s "$work/$name.aff") + $(stat -c %s "$work/$name.dic")))
    for program in "$mkdata" $other; do
        rm -rf "$work/out"
        /usr/bin/time -f "%e %M" -o "$work/time" timeout 200 "$program" "${source[@]}" --out "$work/out" \
            --forms "$work/$name.aff" "$work/$name.dic" >/dev/null 2>"$work/err"
        status=$?
        read -r seconds kb < <(tail -n 1 "$work/time") 2>/dev/null || { seconds=?; kb=0; }
        printf '%-14s %-10s %8s %10d %6s  %s\n' "$name" "$(basename "$(dirname "$(dirname "$(dirname "$program")")")")" \
            "$seconds" $((kb / 1024)) "$status" "$(grep -v '^Command' "$work/err" | head -n 1 | cut -c1-70)"
    done
    echo "  (input: $((input / 1024)) KiB)"
done
