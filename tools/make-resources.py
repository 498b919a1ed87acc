#!/usr/bin/env python3
"""Writes the binary resources of lumenface.scr into resources/:
lumenface.ico, a small glowing dial at 16, 32, 48 and 64 pixels, and
invisible.cur, a 32 x 32 cursor that shows nothing (AND mask all ones, XOR
mask all zeros, hot spot 0, 0); and the setup program's side picture,
installer-wizard.bmp, the dial on black at the 164 x 314 its welcome and
finish pages show. Run it again after changing the drawing."""

import math
import struct
from pathlib import Path

OUT = Path(__file__).resolve().parent.parent / "resources"


def dial_pixel(x, y, size):
    """BGRA of the dial at pixel centre (x, y): a ring of dots, two hands and
    a soft green halo on a transparent background."""
    c = (size - 1) / 2.0
    r = size * 0.40
    px, py = x - c, y - c
    dist = math.hypot(px, py)
    ink = 0.0
    # Twelve dots on the ring, the 12 o'clock one larger.
    for i in range(12):
        a = i * math.pi / 6
        dx, dy = c + math.sin(a) * r - x, c - math.cos(a) * r - y
        dot = size * (0.075 if i % 3 == 0 else 0.05)
        ink = max(ink, min(1.0, max(0.0, dot - math.hypot(dx, dy) + 0.5)))
    # Hands at 10:10.
    for angle, length, width in ((-60, 0.55, 0.07), (60, 0.85, 0.05)):
        a = math.radians(angle)
        ux, uy = math.sin(a), -math.cos(a)
        along = px * ux + py * uy
        across = abs(-px * uy + py * ux)
        if -0.02 * size <= along <= length * r:
            ink = max(ink, min(1.0, max(0.0, width * size / 2 - across + 0.5)))
    ink = max(ink, min(1.0, max(0.0, size * 0.06 - dist + 0.5)))
    halo = max(0.0, 1.0 - abs(dist - r) / (size * 0.22)) ** 2 * 0.45
    alpha = max(ink, halo)
    if alpha <= 0:
        return (0, 0, 0, 0)
    green = 255
    red = blue = int(200 * ink)  # the dots' cores are whiter than the halo
    return (blue, green, red, int(round(alpha * 255)))


def icon_image(size):
    rows = []
    for y in range(size - 1, -1, -1):  # bottom-up
        rows.append(b"".join(bytes(dial_pixel(x, y, size)) for x in range(size)))
    xor = b"".join(rows)
    and_stride = ((size + 31) // 32) * 4
    and_mask = bytes(and_stride * size)  # alpha decides; mask all visible
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(and_mask), 0, 0, 0, 0)
    return header + xor + and_mask


def write_icon(path, sizes):
    images = [icon_image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, img in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    path.write_bytes(out + b"".join(images))


def write_invisible_cursor(path):
    size = 32
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 1, 0, 0, 0, 0, 2, 0)
    palette = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    xor = bytes(4 * size)            # all zeros
    and_mask = b"\xff" * (4 * size)  # all ones: the screen shows through
    image = header + palette + xor + and_mask
    out = struct.pack("<HHH", 0, 2, 1)
    out += struct.pack("<BBBBHHII", size, size, 2, 0, 0, 0, len(image), 22)  # hot spot (0, 0)
    path.write_bytes(out + image)


def write_wizard_bitmap(path, width=164, height=314, dial=132, top=40):
    """A 24-bit bottom-up BMP: the dial over black, centred across, `top`
    pixels from the top."""
    left = (width - dial) // 2
    stride = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray(stride)
        dy = y - top
        if 0 <= dy < dial:
            for x in range(left, left + dial):
                b, g, r, a = dial_pixel(x - left, dy, dial)
                row[x * 3:x * 3 + 3] = bytes(c * a // 255 for c in (b, g, r))
        rows.append(bytes(row))
    pixels = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    path.write_bytes(header + info + pixels)


if __name__ == "__main__":
    write_icon(OUT / "lumenface.ico", [16, 32, 48, 64])
    write_invisible_cursor(OUT / "invisible.cur")
    write_wizard_bitmap(OUT / "installer-wizard.bmp")
