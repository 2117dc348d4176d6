#!/usr/bin/env python3
"""Writes assets/textures/Splash.png: the blot a fallen unit leaves on the ground.

White, so that the material's and the sprite's colour tint it; the shape is all in the alpha: a
round body with a wavy rim, soft at its edge, and a few droplets thrown around it. Run it again
after changing the shape (no image library needed)."""
import math
import os
import struct
import zlib

SIZE = 128


def smooth(edge0, edge1, x):
    t = min(1.0, max(0.0, (x - edge0) / (edge1 - edge0)))
    return t * t * (3 - 2 * t)


# Droplets: (angle in degrees, distance from the middle, radius), in units of the half size.
DROPS = [(20, 0.78, 0.07), (95, 0.83, 0.05), (160, 0.74, 0.08), (230, 0.86, 0.045), (300, 0.76, 0.06),
         (335, 0.9, 0.035)]


def alpha(x, y):
    u = (x + 0.5) / SIZE * 2 - 1
    v = (y + 0.5) / SIZE * 2 - 1
    r = math.hypot(u, v)
    a = math.atan2(v, u)
    rim = 0.52 + 0.06 * math.sin(3 * a + 0.4) + 0.04 * math.sin(5 * a + 1.3) + 0.025 * math.sin(9 * a + 2.1)
    body = 1 - smooth(rim - 0.12, rim + 0.02, r)
    # Thicker in the middle, thinner toward the rim: the soft look of a wet stain.
    body *= 0.75 + 0.25 * (1 - smooth(0.0, rim, r))
    drops = 0.0
    for deg, dist, rad in DROPS:
        cx = dist * math.cos(math.radians(deg))
        cy = dist * math.sin(math.radians(deg))
        d = math.hypot(u - cx, v - cy)
        drops = max(drops, 0.8 * (1 - smooth(rad * 0.5, rad, d)))
    return max(body, drops)


def main():
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)  # no filter
        for x in range(SIZE):
            rows += bytes((255, 255, 255, round(255 * alpha(x, y))))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "textures", "Splash.png")
    with open(out, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
