#!/usr/bin/env python3
"""Draws the application icon and writes the bundle's icon files into icons/.

Standard library only, so it runs anywhere: the shapes are drawn with signed
distances (one sample per pixel, a one-pixel soft edge for anti-aliasing),
PNG is written with zlib, and the ICO and ICNS containers by hand.

The mark: a rounded square with a blue gradient and a white geometric "Z".

  make_icons.py                  the bundle's files in icons/
  make_icons.py --hicolor DIR    DIR/<size>x<size>.png for each size of the
                                 Linux icon theme (the build runs this)
"""

import math
import os
import struct
import sys
import zlib

TOP = (0x5B, 0x7C, 0xFA)  # gradient, top-left
BOTTOM = (0x2F, 0x3F, 0xB8)  # gradient, bottom-right
MARK = (0xFF, 0xFF, 0xFF)

# Geometry in units of the icon's side (0..1).
MARGIN = 0.06
CORNER = 0.22
Z_BOX = (0.29, 0.28, 0.71, 0.72)  # left, top, right, bottom
STROKE = 0.105


def rounded_square_distance(x, y, size):
    """Signed distance (pixels) to the rounded square; negative inside."""
    half = size * (0.5 - MARGIN)
    radius = size * CORNER
    cx = cy = size / 2
    qx = abs(x - cx) - (half - radius)
    qy = abs(y - cy) - (half - radius)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def z_polygon(size):
    left, top, right, bottom = (v * size for v in Z_BOX)
    s = STROKE * size
    # The diagonal meets the bars so that its width across matches the stroke.
    slope = math.hypot(right - left, bottom - top - 2 * s) / (bottom - top - 2 * s)
    d = s * slope
    return [
        (left, top), (right, top), (right, top + s),
        (left + d, bottom - s), (right, bottom - s), (right, bottom),
        (left, bottom), (left, bottom - s), (right - d, top + s), (left, top + s),
    ]


def polygon_distance(x, y, points):
    """Signed distance (pixels) to a simple polygon; negative inside."""
    best = float("inf")
    inside = False
    n = len(points)
    for i in range(n):
        ax, ay = points[i - 1]
        bx, by = points[i]
        ex, ey = bx - ax, by - ay
        wx, wy = x - ax, y - ay
        t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
        best = min(best, math.hypot(wx - ex * t, wy - ey * t))
        if (ay > y) != (by > y) and x < ax + (y - ay) * ex / ey:
            inside = not inside
    return -best if inside else best


def coverage(distance):
    return max(0.0, min(1.0, 0.5 - distance))


def render(size):
    """RGBA rows of the icon at size x size pixels."""
    z = z_polygon(size)
    zx0 = min(p[0] for p in z) - 1
    zx1 = max(p[0] for p in z) + 1
    zy0 = min(p[1] for p in z) - 1
    zy1 = max(p[1] for p in z) + 1
    rows = []
    for j in range(size):
        row = bytearray()
        y = j + 0.5
        for i in range(size):
            x = i + 0.5
            alpha = coverage(rounded_square_distance(x, y, size))
            if alpha == 0.0:
                row += b"\0\0\0\0"
                continue
            t = (x + y) / (2 * size)
            colour = [a + (b - a) * t for a, b in zip(TOP, BOTTOM)]
            if zx0 <= x <= zx1 and zy0 <= y <= zy1:
                mark = coverage(polygon_distance(x, y, z))
                colour = [c + (m - c) * mark for c, m in zip(colour, MARK)]
            row += bytes(round(c) for c in colour) + bytes([round(alpha * 255)])
        rows.append(bytes(row))
    return rows


def png(rows):
    size = len(rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def bmp_entry(rows):
    """A 32-bit icon bitmap: header, BGRA rows bottom-up, then the AND mask."""
    size = len(rows)
    pixels = bytearray()
    mask = bytearray()
    mask_stride = ((size + 31) // 32) * 4
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for i in range(size):
            r, g, b, a = row[4 * i:4 * i + 4]
            pixels += bytes((b, g, r, a))
            if a == 0:  # the mask marks transparent pixels for readers that ignore alpha
                bits[i // 8] |= 0x80 >> (i % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0,
                         len(pixels) + len(mask), 0, 0, 0, 0)
    return header + bytes(pixels) + bytes(mask)


def ico(images):
    """images: (size, data) pairs; data is a BMP entry or a PNG."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for size, data in images:
        side = 0 if size >= 256 else size  # 0 stands for 256
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        body += data
    return directory + body


def icns(entries):
    """entries: (four-letter type, PNG data) pairs."""
    body = b"".join(kind + struct.pack(">I", 8 + len(data)) + data for kind, data in entries)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


# The sizes that menus, docks and the window list ask the icon theme for.
HICOLOR_SIZES = (16, 24, 32, 48, 64, 128, 256)


def write_hicolor(out):
    os.makedirs(out, exist_ok=True)
    for size in HICOLOR_SIZES:
        with open(os.path.join(out, f"{size}x{size}.png"), "wb") as f:
            f.write(png(render(size)))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--hicolor":
        write_hicolor(sys.argv[2])
        return
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "icons")
    os.makedirs(out, exist_ok=True)
    sizes = [16, 24, 32, 48, 64, 128, 256, 512]
    rows = {size: render(size) for size in sizes}
    pngs = {size: png(rows[size]) for size in sizes}

    files = {
        "32x32.png": pngs[32],
        "128x128.png": pngs[128],
        "128x128@2x.png": pngs[256],
        "icon.ico": ico([(s, bmp_entry(rows[s])) for s in (16, 24, 32, 48, 64, 128)]
                        + [(256, pngs[256])]),
        "icon.icns": icns([
            (b"icp4", pngs[16]), (b"icp5", pngs[32]), (b"icp6", pngs[64]),
            (b"ic07", pngs[128]), (b"ic08", pngs[256]), (b"ic09", pngs[512]),
            (b"ic11", pngs[32]), (b"ic12", pngs[64]), (b"ic13", pngs[256]),
            (b"ic14", pngs[512]),
        ]),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        print(f"{name}: {len(data)} bytes", file=sys.stderr)


if __name__ == "__main__":
    main()
