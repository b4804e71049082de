#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Screenshots of the end-to-end tests: reads what `xwd -silent` wrote of a window (32-bit
# TrueColor, as Xvfb's 24-bit screen gives) and answers questions about it.
#   picture.py png SHOT.xwd OUT.png          writes a PNG of the shot
#   picture.py crisp SHOT.xwd X Y W H        succeeds when the area is drawn at the screen's own
#                                            pixel size: it holds sharp steps (from its lightest
#                                            to its darkest, or nearly, from one pixel to the
#                                            next) inside 2x2 blocks, which a picture made at half
#                                            the size and stretched has not (stretched, each 2x2
#                                            block is one colour or at most about half a step);
#                                            prints how many
#   picture.py colours SHOT.xwd X Y W H      prints how many colours the area holds
#   picture.py same SHOT.xwd OTHER.xwd       succeeds when both shots hold the same pixels
#   picture.py ink SHOT.xwd X Y W H...       prints how many pixels of each area are dark as
#                                            text is (lightness below 96 of 255), one a line
#   picture.py differ SHOT.xwd OTHER.xwd     prints how many pixels differ between two shots of
#                                            the same size (every pixel when the sizes differ)
import struct
import sys
import zlib


def read_xwd(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, version, pixmap_format, depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
    if version != 7 or pixmap_format != 2 or bits_per_pixel not in (24, 32):
        sys.exit(f"unexpected xwd shot (version {version}, format {pixmap_format}, {bits_per_pixel} bits)")
    start = header_size + ncolors * 12
    step = bits_per_pixel // 8
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * step]
        if byte_order == 0:  # least significant byte first: blue, green, red(, unused)
            rows.append([(line[i + 2], line[i + 1], line[i]) for i in range(0, len(line), step)])
        else:
            first = step - 3
            rows.append([(line[i + first], line[i + first + 1], line[i + first + 2])
                         for i in range(0, len(line), step)])
    return width, height, rows


def write_png(path, width, height, rows):
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


def area(rows, x, y, w, h):
    return [row[x:x + w] for row in rows[y:y + h]]


def main():
    command, path = sys.argv[1], sys.argv[2]
    width, height, rows = read_xwd(path)
    if command == "png":
        write_png(sys.argv[3], width, height, rows)
    elif command == "same":
        other = read_xwd(sys.argv[3])
        sys.exit(0 if other == (width, height, rows) else 1)
    elif command == "ink":
        values = [int(v) for v in sys.argv[3:]]
        for i in range(0, len(values) - 3, 4):
            print(sum(1 for row in area(rows, *values[i:i + 4]) for px in row
                      if (299 * px[0] + 587 * px[1] + 114 * px[2]) // 1000 < 96))
    elif command == "differ":
        other_width, other_height, other = read_xwd(sys.argv[3])
        if (other_width, other_height) != (width, height):
            print(max(width * height, other_width * other_height))
            return
        print(sum(a != b for row, other_row in zip(rows, other) for a, b in zip(row, other_row)))
    elif command in ("crisp", "colours"):
        x, y, w, h = (int(v) for v in sys.argv[3:7])
        part = area(rows, x, y, w, h)
        if command == "colours":
            print(len({px for row in part for px in row}))
            return
        def light(px):
            return (299 * px[0] + 587 * px[1] + 114 * px[2]) // 1000

        values = [light(px) for row in part for px in row]
        lo, hi = min(values), max(values)
        if hi - lo < 100:
            sys.exit(f"the area holds no contrast to judge ({lo}..{hi})")
        step = (hi - lo) * 4 // 5
        sharp = 0
        for by in range(0, len(part) - 1, 2):
            for bx in range(0, len(part[by]) - 1, 2):
                a, b, c = light(part[by][bx]), light(part[by][bx + 1]), light(part[by + 1][bx])
                sharp += abs(a - b) >= step or abs(a - c) >= step
        print(sharp)
        sys.exit(0 if sharp > 0 else 1)
    else:
        sys.exit(f"unknown command {command}")


main()
