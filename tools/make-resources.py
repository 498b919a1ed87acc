#!/usr/bin/env python3
"""Writes the binary resources of lumenface.scr into resources/:
lumenface.ico, a small glowing dial at 16, 32, 48 and 64 pixels, and
invisible.cur, a 32 x 32 cursor that shows nothing (AND mask all ones, XOR
mask all zeros, hot spot 0, 0); and the setup program's side picture,
installer-wizard.bmp, the dial on black at the 164 x 314 its welcome and
finish pages show; and the Linux host's icons in resources/linux/icons/:
the dial as PNG at 48, 64, 128 and 256 pixels and as a scalable SVG drawn
from the same geometry. Run it again after changing the drawing."""

import math
import struct
import zlib
from pathlib import Path

OUT = Path(__file__).resolve().parent.parent / "resources"
LINUX_ICONS = OUT / "linux" / "icons"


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


def write_png(path, size):
    """The dial as an 8-bit RGBA PNG (straight alpha), no time or text chunks."""
    rows = []
    for y in range(size):
        row = bytearray(b"\0")  # filter type 0
        for x in range(size):
            b, g, r, a = dial_pixel(x, y, size)
            row += bytes((r, g, b, a))
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                     chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def write_svg(path, size=256):
    """The dial of dial_pixel as vector shapes on a size x size canvas: the
    halo as a ring whose opacity falls off both ways as dial_pixel's does, the dots, the hands at
    10:10 and the hub, their cores whiter than the halo."""
    c = size / 2.0
    r = size * 0.40
    halo = size * 0.22
    ink = "#c8ffc8"
    parts = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" viewBox="0 0 {size} {size}">',
        '  <defs>',
        f'    <radialGradient id="halo" gradientUnits="userSpaceOnUse" cx="{c:g}" cy="{c:g}" r="{r + halo:g}">',
    ]
    # The halo's opacity falls off as the square of the distance from the
    # ring: stops every eighth of its width on either side.
    for step in range(-8, 9):
        offset = (r + step * halo / 8) / (r + halo)
        opacity = (1 - abs(step) / 8) ** 2 * 0.45
        parts.append(f'      <stop offset="{offset:.4f}" stop-color="#00ff00" stop-opacity="{opacity:.4f}"/>')
    parts += [
        '    </radialGradient>',
        '  </defs>',
        f'  <circle cx="{c:g}" cy="{c:g}" r="{r + halo:g}" fill="url(#halo)"/>',
    ]
    for i in range(12):
        a = i * math.pi / 6
        dot = size * (0.075 if i % 3 == 0 else 0.05)
        parts.append(f'  <circle cx="{c + math.sin(a) * r:.2f}" cy="{c - math.cos(a) * r:.2f}" r="{dot:.2f}" fill="{ink}"/>')
    for angle, length, width in ((-60, 0.55, 0.07), (60, 0.85, 0.05)):
        a = math.radians(angle)
        ux, uy = math.sin(a), -math.cos(a)
        x0, y0 = c - ux * 0.02 * size, c - uy * 0.02 * size
        x1, y1 = c + ux * length * r, c + uy * length * r
        parts.append(f'  <line x1="{x0:.2f}" y1="{y0:.2f}" x2="{x1:.2f}" y2="{y1:.2f}" '
                     f'stroke="{ink}" stroke-width="{width * size:.2f}"/>')
    parts.append(f'  <circle cx="{c:g}" cy="{c:g}" r="{size * 0.06:.2f}" fill="{ink}"/>')
    parts.append('</svg>')
    path.write_text("\n".join(parts) + "\n")


if __name__ == "__main__":
    write_icon(OUT / "lumenface.ico", [16, 32, 48, 64])
    write_invisible_cursor(OUT / "invisible.cur")
    write_wizard_bitmap(OUT / "installer-wizard.bmp")
    LINUX_ICONS.mkdir(parents=True, exist_ok=True)
    for size in (48, 64, 128, 256):
        write_png(LINUX_ICONS / f"lumenface-{size}.png", size)
    write_svg(LINUX_ICONS / "lumenface.svg")
