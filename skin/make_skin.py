#!/usr/bin/env python3
"""Writes the sample skin's pictures below FOLDER/image/.

    make_skin.py FOLDER

Every picture is opaque except the mask and the information line's lead-in. The background's
cut-away corners are opaque magenta, and its area below the caption strip encodes its own
coordinates: red = x % 256, green = y % 256, blue = 0x80 | (x // 256) << 2 | (y // 256), so a
copy of any part of it tells where it came from. No pixel has the grey of the platform's button face."""
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 1020, 558
MAGENTA = (255, 0, 255, 255)


def write_png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)   # 8-bit RGBA
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                  chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def solid(colour):
    return lambda x, y: colour


def info_line(x, y):
    # Transparent under the tail of the title that ends near it; then a dark strip for the status.
    return (0, 0, 0, 0) if x < 14 else (22, 25, 32, 255)


def background(x, y):
    radius = 8
    cx = min(x, WIDTH - 1 - x)
    cy = min(y, HEIGHT - 1 - y)
    if cx < radius and cy < radius and (radius - cx) ** 2 + (radius - cy) ** 2 > radius ** 2:
        return MAGENTA
    if y < 26:
        return (44, 48, 58, 255)   # caption strip
    if y < 28:
        return (90, 96, 110, 255)
    return (x % 256, y % 256, 0x80 | (x // 256) << 2 | (y // 256), 255)


pictures = {
    "image/Monitor/big_bg02_for_tuning.png": (WIDTH, HEIGHT, background),
    "image/Monitor/x/x_n.png": (24, 18, solid((200, 60, 60, 255))),
    "image/Monitor/x/x_d.png": (24, 18, solid((140, 30, 30, 255))),
    "image/Monitor/x/x_o.png": (24, 18, solid((240, 100, 100, 255))),
    "image/Monitor/x/x_un.png": (24, 18, solid((110, 110, 110, 255))),
    "image/Monitor/x/small_n.png": (28, 18, solid((60, 90, 200, 255))),
    "image/Monitor/x/small_d.png": (28, 18, solid((30, 50, 140, 255))),
    "image/Monitor/x/small_o.png": (28, 18, solid((100, 140, 240, 255))),
    "image/Monitor/x/small_un.png": (28, 18, solid((100, 100, 100, 255))),
    "image/AppFrame/KELV_logo01.png": (80, 20, solid((30, 160, 90, 255))),
    "image/AppFrame/APInfoLine.png": (214, 16, info_line),
    "image/left_bg01.png": (20, 100, solid((90, 40, 160, 255))),
    "image/right_bg01.png": (20, 100, solid((40, 120, 160, 255))),
    "image/Monitor/popup_black_bg.png": (16, 16, solid((0, 0, 0, 144))),
}

for path, (width, height, pixel) in pictures.items():
    write_png(os.path.join(sys.argv[1], path), width, height, pixel)
