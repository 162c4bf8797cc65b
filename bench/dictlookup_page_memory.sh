#!/usr/bin/env bash
# Peak memory of "dictlookup page" against the bytes of the page it prints,
# for pages of three shapes, each filling its stream limit (the page view's
# 64 MiB by default, or --max-size): 100-byte plain-text lines, one RTF
# paragraph of the whole size, and RTF made of empty paragraphs. The factor is
# peak resident set / page bytes; the stream is one of them, the document
# model the rest (printing holds a block of 64 Ki characters, never a copy).
#
#   bench/dictlookup_page_memory.sh [BUILD_DIR] [LIMIT_BYTES]   (default: build, 67108864)
set -euo pipefail
build=${1:-build}
limit=${2:-67108864}
dictlookup="$build/tools/dictlookup"
for program in zip python3; do
    command -v "$program" >/dev/null || { echo "dictlookup_page_memory: $program is not installed" >&2; exit 1; }
done
[ -x "$dictlookup" ] || { echo "dictlookup_page_memory: build $dictlookup first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "dictlookup_page_memory: /usr/bin/time (package time) is needed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data/page" "$work/src"
password=73064918250462839157
python3 - "$work/src" "$limit" <<'PY'
import sys
folder, limit = sys.argv[1], int(sys.argv[2])
shapes = {
    "010": (b"", b"w" * 99 + b"\n", b""),            # plain text, 100-byte lines
    "020": (b"{\\rtf1 ", b"a" * 4096, b"}"),          # one paragraph
    "030": (b"{\\rtf1 ", b"\\par " * 1000 + b"x", b"}"),  # empty paragraphs
}
for code, (head, unit, tail) in shapes.items():
    with open(f"{folder}/{code}.rtf", "wb") as out:
        out.write(head)
        written = len(head)
        while written < limit:
            out.write(unit)
            written += len(unit)
        out.write(tail)
PY
for code in 010 020 030; do
    (cd "$work/src" && zip -q -9 -P "$password" "$work/data/page/$code.cd" "$code.rtf")
done
printf '%-28s %12s %12s %8s\n' page "page bytes" "peak KiB" factor
for code in 010 020 030; do
    case $code in 010) shape="plain 100-byte lines" ;; 020) shape="one RTF paragraph" ;; *) shape="empty RTF paragraphs" ;; esac
    peak=$(/usr/bin/time -f %M "$dictlookup" --data "$work/data" --max-size "$limit" page "$code" 2>&1 >/dev/null | tail -1 || true)
    python3 -c "import sys; l=int(sys.argv[2]); p=int(sys.argv[3]); print(f'{sys.argv[1]:<28} {l:>12} {p:>12} {p*1024/l:>8.2f}')" \
        "$shape" "$limit" "$peak"
done
