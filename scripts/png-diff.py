#!/usr/bin/env python3
"""Compares PNG frames of two folders: same names, same size, and every
channel within a tolerance (default 1/255). Prints the largest difference per
file; exits 1 when a file is missing or differs more, 2 on a bad PNG.

    png-diff.py DIR_A DIR_B [--tolerance N]
"""
import os
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace != 0:
        raise ValueError(f"{path}: only 8-bit, non-interlaced grey/RGB/RGBA PNG files are compared")
    raw, stride, bpp = zlib.decompress(idat), width * channels, channels
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, b"".join(rows)


def main(argv):
    args = [a for a in argv if not a.startswith("--")]
    tolerance = 1
    if "--tolerance" in argv:
        tolerance = int(argv[argv.index("--tolerance") + 1])
        args.remove(str(tolerance))
    if len(args) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    first, second = args
    names = sorted(n for n in os.listdir(first) if n.endswith(".png"))
    if not names:
        print(f"png-diff: no PNG files in {first}", file=sys.stderr)
        return 1
    failed = False
    for name in names:
        other = os.path.join(second, name)
        if not os.path.exists(other):
            print(f"{name}: missing in {second}")
            failed = True
            continue
        try:
            wa, ha, a = read_png(os.path.join(first, name))
            wb, hb, b = read_png(other)
        except (ValueError, zlib.error, struct.error, TypeError) as error:
            print(f"png-diff: {error}", file=sys.stderr)
            return 2
        if (wa, ha) != (wb, hb):
            print(f"{name}: size {wa}x{ha} against {wb}x{hb}")
            failed = True
            continue
        worst = max((abs(x - y) for x, y in zip(a, b)), default=0)
        over = sum(1 for x, y in zip(a, b) if abs(x - y) > tolerance)
        print(f"{name}: largest difference {worst}/255" + (f", {over} values over {tolerance}" if over else ""))
        failed |= over > 0
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
