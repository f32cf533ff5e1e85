#!/usr/bin/env python3
"""Draws ui/brand/logo.svg at 64 x 64 as straight 8-bit RGBA (16,384 bytes), the picture the
windows use when the system gives them no icon. The shapes below are the emblem's own; run it
again after changing the logo:
    scripts/make-logo-rgba.py > ui/brand/logo-64.rgba
"""
import math
import sys

SIZE = 64
SAMPLES = 4  # per axis and pixel
UNIT = 256 / SIZE  # emblem units per pixel

DISC = (0xF7, 0xFA, 0xFD)
RING = (0x3A, 0x7B, 0xD5)
PETALS = [(0x52, 0x91, 0xDE), (0x4D, 0xA6, 0xA1), (0x5B, 0xAA, 0x6F), (0xD4, 0x7A, 0x4F), (0xD8, 0x74, 0x6D)]
BLOSSOM = (128, 102)
WAVES = [  # (start, control, middle, end) of "M s Q c m T e", and the colour
    ((70, 172), (99, 160), (128, 172), (186, 172), (0x52, 0x91, 0xDE)),
    ((62, 190), (95, 176), (128, 190), (194, 190), (0x3A, 0x7B, 0xD5)),
    ((76, 208), (102, 196), (128, 208), (180, 208), (0x2C, 0x64, 0xB4)),
]


def quad(p0, p1, p2, steps=24):
    return [((1 - t) ** 2 * p0[0] + 2 * (1 - t) * t * p1[0] + t * t * p2[0],
             (1 - t) ** 2 * p0[1] + 2 * (1 - t) * t * p1[1] + t * t * p2[1]) for t in (i / steps for i in range(steps + 1))]


def wave_points(s, c, m, e):
    mirrored = (2 * m[0] - c[0], 2 * m[1] - c[1])
    return quad(s, c, m) + quad(m, mirrored, e)[1:]


WAVE_LINES = [(wave_points(s, c, m, e), colour) for s, c, m, e, colour in WAVES]


def segment_distance(px, py, a, b):
    dx, dy = b[0] - a[0], b[1] - a[1]
    t = max(0.0, min(1.0, ((px - a[0]) * dx + (py - a[1]) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - a[0] - t * dx, py - a[1] - t * dy)


def in_petal(px, py, k):
    # The petal is the ellipse (0, -33) rx 21 ry 33 turned by k * 72 degrees about the blossom.
    angle = -math.radians(72 * k)
    x, y = px - BLOSSOM[0], py - BLOSSOM[1]
    rx = x * math.cos(angle) - y * math.sin(angle)
    ry = x * math.sin(angle) + y * math.cos(angle)
    return (rx / 21) ** 2 + ((ry + 33) / 33) ** 2 <= 1


def sample(px, py):
    colour = None
    d = math.hypot(px - 128, py - 128)
    if d <= 115:
        colour = DISC
    elif d <= 125:
        colour = RING
    if colour is None:
        return (0, 0, 0, 0)
    for k, petal in enumerate(PETALS):
        if in_petal(px, py, k):
            colour = petal
    if math.hypot(px - BLOSSOM[0], py - BLOSSOM[1]) <= 11:
        colour = DISC
    for points, wave in WAVE_LINES:
        if min(segment_distance(px, py, a, b) for a, b in zip(points, points[1:])) <= 4.5:
            colour = wave
    return colour + (255,)


def main():
    out = bytearray()
    n = SAMPLES * SAMPLES
    for y in range(SIZE):
        for x in range(SIZE):
            r = g = b = a = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    cr, cg, cb, ca = sample((x + (sx + 0.5) / SAMPLES) * UNIT, (y + (sy + 0.5) / SAMPLES) * UNIT)
                    r += cr * ca
                    g += cg * ca
                    b += cb * ca
                    a += ca
            if a == 0:
                out += bytes(4)
            else:
                out += bytes((round(r / a), round(g / a), round(b / a), round(a / n)))
    sys.stdout.buffer.write(out)


if __name__ == "__main__":
    main()
