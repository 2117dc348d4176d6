#!/usr/bin/env python3
"""Draws the page's home-screen icons (icon-192.png, icon-512.png): a track narrowing to the
horizon with a block of crowd dots on it, on the page's colour. Standard library only; run it
again after changing the drawing: python3 web/make-icons.py web/"""
import struct
import sys
import zlib


def draw(size):
    bg, track, edge, dot = (0x16, 0x32, 0x4F), (0x3C, 0x8D, 0xD9), (0xF5, 0xC5, 0x42), (0xFF, 0xFF, 0xFF)
    px = [[bg] * size for _ in range(size)]
    for y in range(size):
        t = y / size  # 0 at the top (horizon), 1 at the bottom
        half = size * (0.08 + 0.34 * t)
        c = size / 2
        for x in range(size):
            d = abs(x + 0.5 - c)
            if d <= half:
                px[y][x] = edge if d > half - size * (0.012 + 0.02 * t) else track
    # The crowd: rows of dots, wider nearer the viewer.
    rows = [(0.50, 3, 0.030), (0.60, 4, 0.036), (0.71, 5, 0.042), (0.83, 6, 0.048)]
    for ry, n, r in rows:
        cy = ry * size
        spacing = size * (0.10 + 0.02 * ry)
        x0 = size / 2 - spacing * (n - 1) / 2
        for i in range(n):
            cx = x0 + i * spacing
            rad = r * size
            for y in range(int(cy - rad), int(cy + rad) + 1):
                for x in range(int(cx - rad), int(cx + rad) + 1):
                    if 0 <= x < size and 0 <= y < size and (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= rad * rad:
                        px[y][x] = dot
    return px


def png(px):
    h, w = len(px), len(px[0])
    raw = b''.join(b'\x00' + bytes(v for p in row for v in p) for row in px)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


if __name__ == '__main__':
    out = sys.argv[1] if len(sys.argv) > 1 else '.'
    for size in (192, 512):
        with open(f'{out}/icon-{size}.png', 'wb') as f:
            f.write(png(draw(size)))
