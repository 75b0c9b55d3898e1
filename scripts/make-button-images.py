#!/usr/bin/env python3
"""Draws the ribbon button images into data/remarkon_data and the windows'
icons into data/icons.

Each icon is a list of filled shapes on a 32 x 32 canvas, painted in order and
rendered with supersampling. The ribbon's are rendered at 32 px ("<key>.png")
and 16 px ("<key>_small.png") and ship beside the DLL; the windows' icons at
the sizes their image lists have ("<name>_<size>.png") and are built into the
DLL (cmake/embed-icons.cmake). Only the standard library is used: the PNGs
are written with zlib and struct.

    scripts/make-button-images.py [ribbon folder [icons folder]]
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

# ---------------------------------------------------------------- window icons
# The topics window's and its dialogs' image lists: simple signs in one ink.

INK = rgb("#4A5568")
BLUE = rgb("#2B6CB0")
GREEN = rgb("#2F855A")
RED = rgb("#C53030")
PAPER = rgb("#F7FAFC")
AMBER = rgb("#D69E2E")


def plus_icon(colour=GREEN):
    return [(rect(5, 13.5, 27, 18.5), colour), (rect(13.5, 5, 18.5, 27), colour)]


def minus_icon(colour=RED):
    return [(rect(5, 13.5, 27, 18.5), colour)]


def cross_icon():
    return [(segment(8, 8, 24, 24, 3.5), INK), (segment(24, 8, 8, 24, 3.5), INK)]


def dot_icon():
    return [(circle(16, 16, 7), INK)]


def triangle_icon(down, colour=INK):
    if down:
        return [(polygon((6, 10), (26, 10), (16, 23)), colour)]
    return [(polygon((6, 22), (26, 22), (16, 9)), colour)]


def updown_icon():
    return [(polygon((3, 15), (15, 15), (9, 5)), INK), (polygon((17, 17), (29, 17), (23, 27)), INK)]


def page_icon(sheet=False):
    inside = GREEN if sheet else PAPER
    lines = PAPER if sheet else INK
    return [
        (rect(6, 3, 26, 29), INK),
        (rect(8, 5, 24, 27), inside),
        (rect(11, 10, 21, 12), lines),
        (rect(11, 15, 21, 17), lines),
        (rect(11, 20, 18, 22), lines),
    ]


def eye_icon():
    return [
        (both(ellipse(16, 16, 14, 9), lambda x, y: not ellipse(16, 16, 11, 6.5)(x, y)), BLUE),
        (circle(16, 16, 5), BLUE),
    ]


def swap_icon():
    return [
        (polygon((3, 14), (16, 14), (9.5, 4)), BLUE),
        (rect(7.5, 13, 11.5, 22), BLUE),
        (polygon((16, 18), (29, 18), (22.5, 28)), GREEN),
        (rect(20.5, 10, 24.5, 19), GREEN),
    ]


def gear_icon():
    ring = both(circle(16, 16, 12), lambda x, y: not circle(16, 16, 6)(x, y))
    teeth = [rect(14, 1.5, 18, 30.5), rect(1.5, 14, 30.5, 18),
             polygon((6.5, 4), (4, 6.5), (25.5, 28), (28, 25.5)),
             polygon((25.5, 4), (28, 6.5), (6.5, 28), (4, 25.5))]
    hole = lambda x, y: not circle(16, 16, 6)(x, y)
    return [(ring, INK)] + [(both(t, hole), INK) for t in teeth]


def lines_icon():
    return [(rect(5, y, 27, y + 3), INK) for y in (7, 14.5, 22)]


def note_icon():
    return [
        (outlined(rounded_rect(3, 5, 29, 21, 3), 0.8), rgb("#7A5A00")),
        (outlined(polygon((7, 20), (15, 20), (6, 28)), 0.8), rgb("#7A5A00")),
        (rounded_rect(3, 5, 29, 21, 3), AMBER),
        (polygon((7, 20), (15, 20), (6, 28)), AMBER),
    ]


def bubble_icon():
    return [
        (rounded_rect(2, 4, 30, 22, 5), BLUE),
        (polygon((7, 20), (16, 20), (6, 30)), BLUE),
        (segment(8, 10, 24, 10, 2.2), PAPER),
        (segment(8, 15.5, 19, 15.5, 2.2), PAPER),
    ]


def funnel_icon(off=False):
    shapes = [(polygon((3, 5), (29, 5), (18.5, 17), (18.5, 28), (13.5, 25), (13.5, 17)), BLUE)]
    if off:
        shapes += [(outlined(circle(24, 24, 6), 1.0), PAPER), (circle(24, 24, 6), RED)]
    return shapes


def pencil_icon():
    return [
        (polygon((21, 4), (28, 11), (11, 28), (4, 28), (4, 21)), INK),
        (polygon((21, 7.5), (24.5, 11), (10.5, 25), (7, 21.5)), AMBER),
    ]


def export_icon():
    return [
        (rect(14, 3, 18, 18), BLUE),
        (polygon((7, 14), (25, 14), (16, 24)), BLUE),
        (rect(5, 26, 27, 29), INK),
    ]


def ellipsis_icon():
    return [(circle(x, 21, 2.2), INK) for x in (8, 16, 24)]


def default_icon():
    return [(outlined(circle(16, 16, 9), 0.8), rgb("#7A5A00")), (circle(16, 16, 9), AMBER)]


def reset_icon():
    return [
        (arc(16, 16, 6.5, 10, 300, 240), INK),
        (polygon((20, 2), (29, 8), (19, 12)), INK),
    ]


# The snapshot editor's tool bar: its shapes, undo and redo, clear, the pen
# sizes and the text size.


def arrow_icon(two_heads=False):
    shapes = [(segment(7, 25, 23, 9, 2.6), INK), (polygon((27, 5), (16, 9), (23, 16)), INK)]
    if two_heads:
        shapes.append((polygon((5, 27), (9, 16), (16, 23)), INK))
    return shapes


def ellipse_outline_icon():
    return [(both(ellipse(16, 16, 13, 9.5), lambda x, y: not ellipse(16, 16, 10.4, 6.9)(x, y)), INK)]


def rectangle_outline_icon():
    return [(both(rect(4, 7, 28, 25), lambda x, y: not rect(6.6, 9.6, 25.4, 22.4)(x, y)), INK)]


def text_icon():
    return [(rect(6, 5, 26, 9), INK), (rect(14, 5, 18, 27), INK)]


def turn_icon(backwards):
    """Undo (backwards) or redo: an arc over the top with its head below one end."""
    if backwards:
        return [(arc(16, 19, 7, 10.5, 180, 360), INK), (polygon((1.5, 17), (15.5, 17), (8.5, 27)), INK)]
    return [(arc(16, 19, 7, 10.5, 180, 360), INK), (polygon((16.5, 17), (30.5, 17), (23.5, 27)), INK)]


def pen_icon(pixels):
    half = pixels * 32.0 / 20 / 2
    return [(rect(2, 16 - half, 30, 16 + half), INK)]


# The grids' check boxes and radio buttons, one scheme per theme: border,
# fill and mark colours.
CHECK_SCHEMES = {
    "blue": ("#5B87C0", "#F4F8FE", "#1F4E8C"),
    "silver": ("#8C939C", "#FAFAFA", "#3C4650"),
    "white": ("#7A7A7A", "#FFFFFF", "#2B579A"),
    "black": ("#A0A0A0", "#3A3A3A", "#F0F0F0"),
}


def check_glyph(scheme, state):
    border, fill, mark = (rgb(c) for c in CHECK_SCHEMES[scheme])
    box = [(rect(2, 2, 30, 30), border), (rect(4, 4, 28, 28), fill)]
    radio = [(circle(16, 16, 13), border), (circle(16, 16, 11), fill)]
    tick = lambda x, y: segment(8, 16, 13, 21, 4.6)(x, y) or segment(13, 21, 23, 10, 4.6)(x, y)
    return {
        "box": box,
        "ticked": box + [(tick, mark)],
        "radio": radio,
        "radio_on": radio + [(circle(16, 16, 5.5), mark)],
        "third": box + [(rect(10, 10, 22, 22), mark)],
    }[state]


# name: (shapes, sizes)
WINDOW_ICONS = {
    "cross": (cross_icon, (16,)),
    "page": (page_icon, (16, 20, 32)),
    "dot": (dot_icon, (16, 20)),
    "down": (lambda: triangle_icon(True), (16, 20)),
    "up": (lambda: triangle_icon(False), (16, 20)),
    "bubble": (bubble_icon, (16,)),
    "eye": (eye_icon, (20,)),
    "swap": (swap_icon, (20,)),
    "plus": (plus_icon, (20,)),
    "minus": (minus_icon, (20,)),
    "gear": (gear_icon, (20,)),
    "lines": (lines_icon, (20,)),
    "note": (note_icon, (20, 32)),
    "updown": (updown_icon, (20,)),
    "funnel": (funnel_icon, (20,)),
    "funnel_off": (lambda: funnel_icon(True), (20,)),
    "sheet": (lambda: page_icon(True), (20,)),
    "pencil": (pencil_icon, (20,)),
    "export": (export_icon, (20,)),
    "ellipsis": (ellipsis_icon, (16,)),
    "default": (default_icon, (20,)),
    "reset": (reset_icon, (20,)),
    "shape_arrow": (arrow_icon, (20,)),
    "shape_double_arrow": (lambda: arrow_icon(True), (20,)),
    "shape_ellipse": (ellipse_outline_icon, (20,)),
    "shape_rectangle": (rectangle_outline_icon, (20,)),
    "shape_text": (text_icon, (20,)),
    "undo": (lambda: turn_icon(True), (20,)),
    "redo": (lambda: turn_icon(False), (20,)),
    "clear": (cross_icon, (20,)),
    "pen_1": (lambda: pen_icon(1), (20,)),
    "pen_2": (lambda: pen_icon(2), (20,)),
    "pen_4": (lambda: pen_icon(4), (20,)),
    "pen_8": (lambda: pen_icon(8), (20,)),
    "text_larger": (lambda: plus_icon(INK), (20,)),
    "text_smaller": (lambda: minus_icon(INK), (20,)),
}
for _scheme in CHECK_SCHEMES:
    # Only the white and black schemes draw a third state.
    for _state in ("box", "ticked", "radio", "radio_on") + (("third",) if _scheme in ("white", "black") else ()):
        WINDOW_ICONS["check_%s_%s" % (_scheme, _state)] = (
            lambda scheme=_scheme, state=_state: check_glyph(scheme, state), (16,))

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
    icons = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "data", "icons")
    for key, make in ICONS.items():
        shapes = make()
        for suffix, size, samples in (("", 32, 6), ("_small", 16, 8)):
            path = os.path.join(out, key + suffix + ".png")
            with open(path, "wb") as f:
                f.write(png(render(shapes, size, samples)))
            print(path)
    os.makedirs(icons, exist_ok=True)
    for name, (make, sizes) in WINDOW_ICONS.items():
        shapes = make()
        for size in sizes:
            path = os.path.join(icons, "%s_%d.png" % (name, size))
            with open(path, "wb") as f:
                f.write(png(render(shapes, size, 6)))
            print(path)


if __name__ == "__main__":
    main()
