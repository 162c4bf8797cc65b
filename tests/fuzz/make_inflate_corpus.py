#!/usr/bin/env python3
# Writes the committed seeds of the inflate fuzz target into
# tests/fuzz/corpus/inflate/ (run from the repository root): raw Deflate
# streams made by Python's zlib from a fixed-seed pseudo-text, and a few
# hand-made blocks (empty fixed block, stored block, bad complement, type 3).
import random
import zlib

random.seed(4)
words = [b"the ", b"dictionary ", b"page ", b"\\par ", b"{\\b ", b"} ", b"\xd1\x80\xd1\x83 ", b"of ", b"\r\n"]
text = b"".join(random.choice(words) for _ in range(900))


def raw(data, level, strategy=zlib.Z_DEFAULT_STRATEGY, wbits=15, mem=8):
    c = zlib.compressobj(level, zlib.DEFLATED, -wbits, mem, strategy)
    return c.compress(data) + c.flush()


def put(name, blob):
    with open("tests/fuzz/corpus/inflate/" + name, "wb") as f:
        f.write(blob)


for level in (0, 1, 6, 9):
    put("zlib-level%d" % level, raw(text, level))
put("zlib-fixed", raw(text, 6, zlib.Z_FIXED))
put("zlib-huffman", raw(text, 6, zlib.Z_HUFFMAN_ONLY))
put("zlib-rle", raw(text[:800] * 3, 6, zlib.Z_RLE))
put("zlib-wbits9", raw(text, 9, wbits=9, mem=1))
c = zlib.compressobj(6, zlib.DEFLATED, -15)
put("zlib-flushed", c.compress(text[:1000]) + c.flush(zlib.Z_FULL_FLUSH) + c.compress(text[1000:2000]) +
    c.flush(zlib.Z_SYNC_FLUSH) + c.compress(text[2000:3000]) + c.flush())
put("zlib-run", raw(b"a" * 3000, 9))
put("binary", raw(bytes(random.randrange(256) for _ in range(1500)), 6))
put("empty-fixed", b"\x03\x00")
put("stored-hello", b"\x01\x05\x00\xfa\xffhello")
put("stored-bad-complement", b"\x01\x05\x00\xfb\xffhello")
put("block-type-3", b"\x07\x00")
