#!/usr/bin/env bash
# Whole process, side by side in one hyperfine run: our zipcat against
# libdeflate's own gunzip (libdeflate-gunzip, package libdeflate-tools) on
# identical Deflate streams, both writing to /dev/null:
#   text:   the Mueller dictionary text (mueller7-dict) eight times over, 74 MB
#   binary: the shared libraries of the system's library folder, in name
#           order, up to 114 MB
# Each stream is made once by gzip (-9 for text, -6 for binary); the very
# same Deflate bytes are then wrapped as the one entry of a ZIP archive
# (method 8, no encryption), so both programs decode the same bits, and both
# must deliver the same bytes before they are timed. A second zipcat
# (OTHER_ZIPCAT, say a build of main) may be timed beside ours.
#
#   bench/inflate_libdeflate.sh [BUILD_DIR [OTHER_ZIPCAT]]     (default: build)
#   packages: scripts/lib.sh DICT_BENCH_PACKAGES
set -euo pipefail
build=${1:-build}
other=${2:-}
zipcat="$build/tools/zipcat"
. "$(dirname "$0")/../scripts/lib.sh"
dict=$(dict_mueller_dict)
for tool in hyperfine gzip python3 libdeflate-gunzip; do
    command -v "$tool" >/dev/null || { echo "inflate_libdeflate.sh: $tool is not installed (scripts/lib.sh DICT_BENCH_PACKAGES)" >&2; exit 2; }
done
[ -x "$zipcat" ] || { echo "inflate_libdeflate.sh: $zipcat is not built" >&2; exit 2; }
[ -n "$dict" ] && [ -f "$dict" ] || { echo "inflate_libdeflate.sh: mueller7.dict.dz not found (install Debian mueller7-dict or set DICT_MUELLER7_DICT)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

gzip -dc "$dict" >"$work/one.txt"
for _ in 1 2 3 4 5 6 7 8; do cat "$work/one.txt"; done >"$work/text"
rm "$work/one.txt"
# The folder of the C library (the system's shared libraries).
libdir=$(dirname "$(readlink -f "$(ldd /bin/sh | awk '/libc\.so/ { print $3 }')")")
[ -d "$libdir" ] || libdir=/usr/lib
python3 - "$libdir" "$work/binary" <<'EOF'
import os, sys
folder, out = sys.argv[1], sys.argv[2]
limit = 114 * 1000 * 1000
with open(out, "wb") as f:
    total = 0
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if ".so" not in name or os.path.islink(path) or not os.path.isfile(path):
            continue
        data = open(path, "rb").read()[: limit - total]
        f.write(data)
        total += len(data)
        if total >= limit:
            break
EOF
gzip -9 -n -c "$work/text" >"$work/text.gz"
gzip -6 -n -c "$work/binary" >"$work/binary.gz"

# The gzip member's Deflate stream as the one entry of a ZIP archive.
for set in text binary; do
    python3 - "$work/$set.gz" "$work/$set.zip" "$set" <<'EOF'
import struct, sys, zlib
gz, out, name = sys.argv[1], sys.argv[2], sys.argv[3].encode()
data = open(gz, "rb").read()
assert data[:4] == b"\x1f\x8b\x08\x00", "gzip -n writes no name and no extra field"
stream = data[10:-8]
crc, size = struct.unpack("<II", data[-8:])
local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0x21, crc, len(stream), size, len(name), 0)
central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0x21, crc, len(stream), size,
                      len(name), 0, 0, 0, 0, 0, 0)
end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central) + len(name), len(local) + len(name) + len(stream), 0)
with open(out, "wb") as f:
    f.write(local + name + stream + central + name + end)
EOF
    "$zipcat" "$work/$set.zip" "$set" | cmp - "$work/$set"
    libdeflate-gunzip -c "$work/$set.gz" | cmp - "$work/$set"
    [ -z "$other" ] || "$other" "$work/$set.zip" "$set" | cmp - "$work/$set"
done
echo "text $(stat -c %s "$work/text") bytes, binary $(stat -c %s "$work/binary") bytes (from $libdir)"

commands=()
for set in text binary; do
    commands+=(-n "zipcat $set" "$zipcat $work/$set.zip $set")
    [ -z "$other" ] || commands+=(-n "zipcat (other) $set" "$other $work/$set.zip $set")
    commands+=(-n "libdeflate-gunzip $set" "libdeflate-gunzip -c $work/$set.gz")
done
hyperfine --warmup 3 --runs "${DICT_BENCH_RUNS:-20}" -N --output=null "${commands[@]}"
