#!/usr/bin/env python3
# Writes the committed seeds of the index_loader fuzz target into
# tests/fuzz/corpus/index_loader/ (run from the repository root): a small data
# folder's six files (lb.bs, lb_1.bs, text.cd, cross.cd, page.cd, main.cfg),
# each as a 16-bit little-endian length and its bytes, and copies with one
# file in turn missing (the input ends before it) or a folder (length FFFF).
import os
import struct

FOLDER = 0xFFFF
terms = "АДРЕС\r\nАДРЕСОВАТЬ\r\nБАНК\r\n".encode("cp1251")
numbers = b"1\r\n1\r\n2\r\n"
heads = b"ABOUT\r\nCAT\r\nCATCH\nLF ONLY\r\nTAIL"
cross = b"ABOUT\r\nCAT\r\nCATCH\r\n\r\nTAIL\x1aNOT READ"
pages = b"010\r\n030\r\n030\r\n030\r\n200"
title = "Англо-русский\r\n словарь".encode("cp1251")
files = [terms, numbers, heads, cross, pages, title]


def pack(parts):
    out = b""
    for part in parts:
        if part is None:
            break
        if part == FOLDER:
            out += struct.pack("<H", FOLDER)
        else:
            out += struct.pack("<H", len(part)) + part
    return out


def put(name, blob):
    with open(os.path.join("tests/fuzz/corpus/index_loader", name), "wb") as f:
        f.write(blob)


os.makedirs("tests/fuzz/corpus/index_loader", exist_ok=True)
put("all", pack(files))
put("all-empty", pack([b""] * 6))
for i in range(6):
    put("missing-%d" % i, pack(files[:i] + [None]))
    put("folder-%d" % i, pack(files[:i] + [FOLDER] + files[i + 1:]))
