#!/usr/bin/env python3
"""Draws ui/brand/logo.svg at 64 x 64 as straight 8-bit RGBA (16,384 bytes), the picture the
windows use when the system gives them no icon. Run it again after changing the logo:
    scripts/make-logo-rgba.py > ui/brand/logo-64.rgba
"""
import sys

SIZE = 64
SAMPLES = 4  # per axis and pixel
TOP, BOTTOM = (0x6A, 0xA8, 0xF7), (0x2C, 0x5F, 0xB8)


def in_round_rect(px, py, x, y, w, h, r):
    cx, cy = x + w / 2, y + h / 2
    dx = max(abs(px - cx) - (w / 2 - r), 0.0)
    dy = max(abs(py - cy) - (h / 2 - r), 0.0)
    return dx * dx + dy * dy <= r * r


def sample(px, py):
    if in_round_rect(px, py, 16, 17, 32, 8, 4) or in_round_rect(px, py, 28, 17, 8, 31, 4):
        return (255, 255, 255, 255)
    if in_round_rect(px, py, 2, 2, 60, 60, 16):
        t = min(max(((px - 2) + (py - 2)) / 120.0, 0.0), 1.0)
        return tuple(a + (b - a) * t for a, b in zip(TOP, BOTTOM)) + (255,)
    return (0, 0, 0, 0)


def main():
    out = bytearray()
    n = SAMPLES * SAMPLES
    for y in range(SIZE):
        for x in range(SIZE):
            r = g = b = a = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    cr, cg, cb, ca = sample(x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES)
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
