#!/usr/bin/env python3
"""Draws the ribbon button images into data/remarkon_data.

Each icon is a list of filled shapes on a 32 x 32 canvas, painted in order and
rendered with supersampling at 32 px ("<key>.png") and 16 px ("<key>_small.png").
Only the standard library is used: the PNGs are written with zlib and struct.

    scripts/make-button-images.py [output folder]
"""
import math
import os
import struct
import sys
import zlib

# ---------------------------------------------------------------- shapes
# A shape answers whether a point of the 32-unit canvas lies inside it.


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        dx = max(x0 + r - x, 0, x - (x1 - r))
        dy = max(y0 + r - y, 0, y - (y1 - r))
        return dx * dx + dy * dy <= r * r
    return inside


def polygon(*points):
    def inside(x, y):
        result = False
        n = len(points)
        for i in range(n):
            (xa, ya), (xb, yb) = points[i], points[(i + 1) % n]
            if (ya > y) != (yb > y) and x < (xb - xa) * (y - ya) / (yb - ya) + xa:
                result = not result
        return result
    return inside


def segment(xa, ya, xb, yb, width):
    """A stroke with round ends."""
    half = width / 2.0
    def inside(x, y):
        vx, vy = xb - xa, yb - ya
        length2 = vx * vx + vy * vy
        t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - xa) * vx + (y - ya) * vy) / length2))
        px, py = xa + t * vx - x, ya + t * vy - y
        return px * px + py * py <= half * half
    return inside


def arc(cx, cy, r_in, r_out, start, end):
    """A ring between two radii, from angle `start` to `end` (degrees, clockwise from 3 o'clock)."""
    def inside(x, y):
        d2 = (x - cx) ** 2 + (y - cy) ** 2
        if not (r_in * r_in <= d2 <= r_out * r_out):
            return False
        a = math.degrees(math.atan2(y - cy, x - cx)) % 360
        return (a - start) % 360 <= (end - start) % 360
    return inside


def both(a, b):
    return lambda x, y: a(x, y) and b(x, y)


def outlined(shape, grow):
    """The shape grown by `grow` units: sampled around the point."""
    offsets = [(grow * math.cos(k * math.pi / 8), grow * math.sin(k * math.pi / 8)) for k in range(16)]
    return lambda x, y: shape(x, y) or any(shape(x + dx, y + dy) for dx, dy in offsets)


def rgb(text, alpha=255):
    return (int(text[1:3], 16), int(text[3:5], 16), int(text[5:7], 16), alpha)


# ---------------------------------------------------------------- icons

def user_icon():
    body = both(ellipse(16, 31, 11.5, 11), rect(0, 0, 32, 29.5))
    head = circle(16, 10.5, 6.5)
    return [
        (outlined(body, 1.2), rgb("#1F3F66")),
        (outlined(head, 1.2), rgb("#1F3F66")),
        (body, rgb("#4F86C6")),
        (head, rgb("#7FB0E6")),
    ]


def import_export_icon():
    down = [rect(6.5, 3, 12.5, 17), polygon((1.5, 16), (17.5, 16), (9.5, 27))]
    up = [rect(19.5, 15, 25.5, 29), polygon((14.5, 16), (30.5, 16), (22.5, 5))]
    shapes = []
    for parts, dark, light in ((down, "#1F4F8F", "#4A90D9"), (up, "#1E6B2E", "#45B05A")):
        for p in parts:
            shapes.append((outlined(p, 1.0), rgb(dark)))
        for p in parts:
            shapes.append((p, rgb(light)))
    return shapes


def sync_icon():
    upper = arc(16, 16, 8, 12.5, 200, 340)
    lower = arc(16, 16, 8, 12.5, 20, 160)
    head_upper = polygon((24.5, 5.5), (31, 16.5), (20.5, 16.5))
    head_lower = polygon((7.5, 26.5), (1, 15.5), (11.5, 15.5))
    shapes = []
    for p in (upper, lower, head_upper, head_lower):
        shapes.append((outlined(p, 1.0), rgb("#8A4500")))
    for p in (upper, lower, head_upper, head_lower):
        shapes.append((p, rgb("#F08C1E")))
    return shapes


def topics_icon():
    bubble = rounded_rect(2.5, 3.5, 29.5, 22.5, 5)
    tail = polygon((7, 21), (16, 21), (6, 29.5))
    shapes = [
        (outlined(bubble, 1.2), rgb("#7A5A00")),
        (outlined(tail, 1.2), rgb("#7A5A00")),
        (bubble, rgb("#F7CF45")),
        (tail, rgb("#F7CF45")),
    ]
    for y, x1 in ((9, 24), (13, 24), (17, 18)):
        shapes.append((segment(8, y, x1, y, 2.2), rgb("#5C4400")))
    return shapes


def set_color_icon():
    shapes = []
    for (cx, cy), colour in (((11, 11.5), "#E0413A"), ((21, 11.5), "#3FAE49"), ((16, 20.5), "#3A74D9")):
        shapes.append((outlined(circle(cx, cy, 8), 1.0), rgb("#303030")))
    for (cx, cy), colour in (((11, 11.5), "#E0413A"), ((21, 11.5), "#3FAE49"), ((16, 20.5), "#3A74D9")):
        shapes.append((circle(cx, cy, 8), rgb(colour, 215)))
    return shapes


def default_state_icon():
    top = polygon((16, 2.5), (28.5, 9), (16, 15.5), (3.5, 9))
    left = polygon((3.5, 9), (16, 15.5), (16, 29.5), (3.5, 23))
    right = polygon((16, 15.5), (28.5, 9), (28.5, 23), (16, 29.5))
    cube = lambda x, y: top(x, y) or left(x, y) or right(x, y)
    return [
        (outlined(cube, 1.2), rgb("#263238")),
        (top, rgb("#B9D3EA")),
        (left, rgb("#6E9CC6")),
        (right, rgb("#3F6E9A")),
        (segment(16, 15.5, 16, 29.5, 1.0), rgb("#263238")),
        (segment(3.5, 9, 16, 15.5, 1.0), rgb("#263238")),
        (segment(16, 15.5, 28.5, 9, 1.0), rgb("#263238")),
    ]


ICONS = {
    "btn_user": user_icon,
    "btn_import_export": import_export_icon,
    "btn_update_bimcollab": sync_icon,
    "btn_topics": topics_icon,
    "btn_set_color": set_color_icon,
    "btn_default_state": default_state_icon,
}

# ---------------------------------------------------------------- rendering


def render(shapes, size, samples):
    scale = 32.0 / size
    pixels = []
    offsets = [(i + 0.5) / samples for i in range(samples)]
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0.0  # premultiplied
            for shape, (sr, sg, sb, sa) in shapes:
                hits = sum(1 for oy in offsets for ox in offsets if shape((px + ox) * scale, (py + oy) * scale))
                if not hits:
                    continue
                cover = hits / (samples * samples) * sa / 255.0
                r = sr / 255.0 * cover + r * (1 - cover)
                g = sg / 255.0 * cover + g * (1 - cover)
                b = sb / 255.0 * cover + b * (1 - cover)
                a = cover + a * (1 - cover)
            if a > 0:
                row.append((round(r / a * 255), round(g / a * 255), round(b / a * 255), round(a * 255)))
            else:
                row.append((0, 0, 0, 0))
        pixels.append(row)
    return pixels


def png(pixels):
    height, width = len(pixels), len(pixels[0])
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "remarkon_data")
    for key, make in ICONS.items():
        shapes = make()
        for suffix, size, samples in (("", 32, 6), ("_small", 16, 8)):
            path = os.path.join(out, key + suffix + ".png")
            with open(path, "wb") as f:
                f.write(png(render(shapes, size, samples)))
            print(path)


if __name__ == "__main__":
    main()
