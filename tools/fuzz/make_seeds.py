#!/usr/bin/env python3
"""Seeds for jet-fuzz: each Access file as it is, and damaged copies of it of
the kinds year files suffer: cut at a page boundary (a half-copied file), bits
flipped in the catalog, wrong counts, offsets and page pointers in table
definitions and data pages, and deletes torn by a crash (a row gone from its
page while the indexes and the row count still name it, or the count alone
changed). A pair BEFORE=AFTER (the same file before and after a change)
gives the states a crash leaves between the change's page writes: AFTER's
pages taken over one at a time, in page order, as the deleter writes them.

    make_seeds.py OUT_DIR FILE|BEFORE=AFTER...
"""
import os
import random
import struct
import sys


def pages(data, size):
    return [data[i:i + size] for i in range(0, len(data), size)]


def mutants(data, rng):
    jet3 = data[0x14] == 0
    size = 2048 if jet3 else 4096
    count = len(data) // size
    rows_at = 8 if jet3 else 12  # a data page's row count; offsets follow
    tdef_rows = 12 if jet3 else 16
    kinds = {}
    for n, page in enumerate(pages(data, size)):
        kinds.setdefault(page[0], []).append(n)

    def patch(buf, at, fmt, value):
        struct.pack_into(fmt, buf, at, value)

    for cut in sorted({3, 5, 8, 33, count // 2, count - 1}):
        if 3 <= cut < count:
            yield f"cut{cut}", data[:cut * size]
    yield "partial", data[:len(data) - size // 2]
    for i in range(4):
        buf = bytearray(data)
        for _ in range(1 + i * 2):
            bit = rng.randrange(2 * size * 8, 3 * size * 8)  # the catalog's definition page
            buf[bit // 8] ^= 1 << (bit % 8)
        yield f"catalogflip{i}", bytes(buf)
    for n in kinds.get(0x02, [])[:6]:
        for name, value in (("huge", 0x7FFFFFFF), ("more", None)):
            buf = bytearray(data)
            old = struct.unpack_from("<I", buf, n * size + tdef_rows)[0]
            patch(buf, n * size + tdef_rows, "<I", value if value is not None else old + 7)
            yield f"tdefrows{n}{name}", bytes(buf)
        buf = bytearray(data)
        patch(buf, n * size + 4, "<I", n)  # definition continues on itself
        yield f"tdefloop{n}", bytes(buf)
    for n in kinds.get(0x01, [])[:8]:
        base = n * size
        rows = min(struct.unpack_from("<H", data, base + rows_at)[0], (size - rows_at - 4) // 2)
        buf = bytearray(data)
        patch(buf, base + rows_at, "<H", 0xFFFF)
        yield f"pagerows{n}", bytes(buf)
        if rows:
            for name, value in (("zero", 0), ("end", size - 1), ("wild", rng.randrange(65536))):
                buf = bytearray(data)
                patch(buf, base + rows_at + 2 + 2 * rng.randrange(rows), "<H", value)
                yield f"rowoffset{n}{name}", bytes(buf)
        buf = bytearray(data)
        patch(buf, base + 4, "<I", rng.randrange(count * 2))
        yield f"owner{n}", bytes(buf)
        buf = bytearray(data)
        start = base + rng.randrange(rows_at + 2, size - 4)
        patch(buf, start, "<I", rng.choice([0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, count << 8]))
        yield f"value{n}", bytes(buf)
    for n in kinds.get(0x01, [])[:8]:
        base = n * size
        if data[base + 4:base + 8] == b"LVAL":
            continue
        rows = min(struct.unpack_from("<H", data, base + rows_at)[0], (size - rows_at - 4) // 2)
        live = [r for r in range(rows)
                if struct.unpack_from("<H", data, base + rows_at + 2 + 2 * r)[0] & 0xC000 == 0]
        if live:
            buf = bytearray(data)
            at = base + rows_at + 2 + 2 * rng.choice(live)
            patch(buf, at, "<H", struct.unpack_from("<H", buf, at)[0] | 0xC000)
            yield f"tornrow{n}", bytes(buf)
    for n in kinds.get(0x02, [])[:6]:
        buf = bytearray(data)
        old = struct.unpack_from("<I", buf, n * size + tdef_rows)[0]
        if old:
            patch(buf, n * size + tdef_rows, "<I", old - 1)
            yield f"torncount{n}", bytes(buf)
    for n in kinds.get(0x01, [])[:8] + kinds.get(0x05, [])[:2]:
        buf = bytearray(data)
        for _ in range(8):
            bit = rng.randrange(n * size * 8, (n + 1) * size * 8)
            buf[bit // 8] ^= 1 << (bit % 8)
        yield f"flip{n}", bytes(buf)


def torn(before, after):
    jet3 = before[0x14] == 0
    size = 2048 if jet3 else 4096
    changed = [n for n in range(min(len(before), len(after)) // size)
               if before[n * size:(n + 1) * size] != after[n * size:(n + 1) * size]]
    buf = bytearray(before)
    for k, n in enumerate(changed[:-1]):
        buf[n * size:(n + 1) * size] = after[n * size:(n + 1) * size]
        yield f"torn{k + 1}", bytes(buf)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rng = random.Random(2013)
    for path in sys.argv[2:]:
        if "=" in path:
            before_path, after_path = path.split("=", 1)
            stem = os.path.splitext(os.path.basename(after_path))[0]
            before = open(before_path, "rb").read()
            after = open(after_path, "rb").read()
            for name, mutant in torn(before, after):
                open(os.path.join(out, f"{stem}-{name}.mdb"), "wb").write(mutant)
            continue
        data = open(path, "rb").read()
        stem = os.path.splitext(os.path.basename(path))[0]
        open(os.path.join(out, stem + ".mdb"), "wb").write(data)
        for name, mutant in mutants(data, rng):
            open(os.path.join(out, f"{stem}-{name}.mdb"), "wb").write(mutant)


if __name__ == "__main__":
    main()
