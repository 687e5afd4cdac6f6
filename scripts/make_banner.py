#!/usr/bin/env python3
"""Draws the installer banner (497 x 58) and writes it as a BMP file of 256 colours.

Usage: make_banner.py OUTPUT.bmp

Everything is drawn here from shapes: a gradient strip, the product icon, the product name
and the word "Installation" in a small stroke font, and the logo. Edges are anti-aliased by
sampling each pixel on a 4 x 4 grid. The drawing's colours are reduced to a palette of 256 by
median cut and the image is dithered onto it, which keeps the gradients smooth at a third of the
bytes of 24 bits per pixel. The output is byte-for-byte the same on every run.
"""
import math
import struct
import sys

WIDTH, HEIGHT = 497, 58
SAMPLES = 4


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def hex_colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [[(0.0, 0.0, 0.0)] * width for _ in range(height)]

    def fill(self, colour_at):
        for y in range(self.height):
            for x in range(self.width):
                self.pixels[y][x] = colour_at(x, y)

    def paint(self, samples, colour, opacity=1.0):
        """Blends a shape, given as a set of covered sample points, over the image."""
        counts = {}
        for sx, sy in samples:
            key = (sx // SAMPLES, sy // SAMPLES)
            counts[key] = counts.get(key, 0) + 1
        for (x, y), n in counts.items():
            if 0 <= x < self.width and 0 <= y < self.height:
                alpha = opacity * n / (SAMPLES * SAMPLES)
                paint = colour(x, y) if callable(colour) else colour
                self.pixels[y][x] = mix(self.pixels[y][x], paint, alpha)

    def rgb(self):
        return [[tuple(clamp(c) for c in self.pixels[y][x]) for x in range(self.width)]
                for y in range(self.height)]

    def bmp(self):
        """The image as an 8-bit BMP: palette by median cut, Floyd-Steinberg dithering."""
        image_rgb = self.rgb()
        palette = median_cut([p for row in image_rgb for p in row], 256)
        nearest = Nearest(palette)
        error = [[[0.0] * 3 for _ in range(self.width + 2)] for _ in range(self.height + 1)]
        indices = []
        for y in range(self.height):
            row = []
            for x in range(self.width):
                wanted = [min(255.0, max(0.0, image_rgb[y][x][i] + error[y][x + 1][i])) for i in range(3)]
                index = nearest(wanted)
                row.append(index)
                for i in range(3):
                    e = wanted[i] - palette[index][i]
                    error[y][x + 2][i] += e * 7 / 16
                    error[y + 1][x][i] += e * 3 / 16
                    error[y + 1][x + 1][i] += e * 5 / 16
                    error[y + 1][x + 2][i] += e * 1 / 16
            indices.append(row)
        row_size = (self.width + 3) & ~3
        image = bytearray()
        for y in range(self.height - 1, -1, -1):
            image += bytes(indices[y]) + b"\0" * (row_size - self.width)
        colours = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
        colours += b"\0" * (4 * 256 - len(colours))
        info = struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, 8, 0, len(image),
                           2835, 2835, 256, 0)
        offset = 14 + len(info) + len(colours)
        header = struct.pack("<2sIHHI", b"BM", offset + len(image), 0, 0, offset)
        return header + info + colours + bytes(image)


def median_cut(pixels, count):
    """A palette of at most `count` colours: the box with the widest channel is split at its median."""
    boxes = [sorted(pixels)]
    while len(boxes) < count:
        def spread(box):
            return max(max(p[i] for p in box) - min(p[i] for p in box) for i in range(3))
        candidates = [b for b in boxes if len(set(b)) > 1]
        if not candidates:
            break
        box = max(candidates, key=lambda b: (spread(b) * len(b), len(b)))
        boxes.remove(box)
        channel = max(range(3), key=lambda i: max(p[i] for p in box) - min(p[i] for p in box))
        box.sort(key=lambda p: p[channel])
        middle = len(box) // 2
        boxes += [box[:middle], box[middle:]]
    return [tuple(round(sum(p[i] for p in box) / len(box)) for i in range(3)) for box in boxes]


class Nearest:
    """The index of the palette colour closest to a colour, remembered per rounded colour."""

    def __init__(self, palette):
        self.palette = palette
        self.known = {}

    def __call__(self, colour):
        key = tuple(int(c) for c in colour)
        if key not in self.known:
            self.known[key] = min(range(len(self.palette)),
                                  key=lambda i: sum((self.palette[i][c] - colour[c]) ** 2 for c in range(3)))
        return self.known[key]


def clamp(v):
    return max(0, min(255, int(round(v))))


def sample_box(x0, y0, x1, y1):
    """Sample indices whose centres may lie in the pixel-space box."""
    for sy in range(max(0, int(y0 * SAMPLES)), min(HEIGHT * SAMPLES, int(math.ceil(y1 * SAMPLES)) + 1)):
        for sx in range(max(0, int(x0 * SAMPLES)), min(WIDTH * SAMPLES, int(math.ceil(x1 * SAMPLES)) + 1)):
            yield sx, sy, (sx + 0.5) / SAMPLES, (sy + 0.5) / SAMPLES


def capsule(a, b, radius):
    """A line from a to b drawn with a round pen."""
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    covered = set()
    box = (min(ax, bx) - radius, min(ay, by) - radius, max(ax, bx) + radius, max(ay, by) + radius)
    for sx, sy, px, py in sample_box(*box):
        t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
        qx, qy = ax + t * dx - px, ay + t * dy - py
        if qx * qx + qy * qy <= radius * radius:
            covered.add((sx, sy))
    return covered


def polyline(points, radius):
    covered = set()
    for a, b in zip(points, points[1:]):
        covered |= capsule(a, b, radius)
    return covered


def ellipse(cx, cy, rx, ry):
    covered = set()
    for sx, sy, px, py in sample_box(cx - rx, cy - ry, cx + rx, cy + ry):
        if ((px - cx) / rx) ** 2 + ((py - cy) / ry) ** 2 <= 1.0:
            covered.add((sx, sy))
    return covered


def polygon(points):
    """Even-odd fill of a closed polygon."""
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    covered = set()
    for sx, sy, px, py in sample_box(min(xs), min(ys), max(xs), max(ys)):
        inside = False
        for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
            if (y0 > py) != (y1 > py) and px < x0 + (py - y0) * (x1 - x0) / (y1 - y0):
                inside = not inside
        if inside:
            covered.add((sx, sy))
    return covered


def rounded_rect(x0, y0, x1, y1, r):
    covered = set()
    for sx, sy, px, py in sample_box(x0, y0, x1, y1):
        cx, cy = min(max(px, x0 + r), x1 - r), min(max(py, y0 + r), y1 - r)
        if (px - cx) ** 2 + (py - cy) ** 2 <= r * r and x0 <= px <= x1 and y0 <= py <= y1:
            covered.add((sx, sy))
    return covered


def arc(cx, cy, rx, ry, start, end, steps=28):
    """Points of an elliptic arc in glyph space (y up), angles in degrees."""
    count = max(2, int(steps * abs(end - start) / 360) + 1)
    return [(cx + rx * math.cos(math.radians(start + (end - start) * i / (count - 1))),
             cy + ry * math.sin(math.radians(start + (end - start) * i / (count - 1))))
            for i in range(count)]


# Stroke font: each glyph is (advance, strokes, dots); units of cap height, y up from the baseline.
X_HEIGHT, CAP, ASCENDER = 0.70, 1.0, 1.04
GLYPHS = {
    "P": (0.62, [[(0, 0), (0, CAP), (0.33, CAP)] + arc(0.33, CAP - 0.26, 0.25, 0.26, 90, -90)
                 + [(0.33, CAP - 0.52), (0, CAP - 0.52)]], []),
    "I": (0.0, [[(0, 0), (0, CAP)]], []),
    "e": (0.58, [[(0.01, X_HEIGHT / 2), (0.58, X_HEIGHT / 2)] + arc(0.295, X_HEIGHT / 2, 0.29, X_HEIGHT / 2, 0, 315)], []),
    "l": (0.0, [[(0, 0), (0, ASCENDER)]], []),
    "u": (0.52, [[(0, X_HEIGHT), (0, 0.27)] + arc(0.26, 0.27, 0.26, 0.27, 180, 360) + [(0.52, X_HEIGHT)],
                 [(0.52, X_HEIGHT), (0.52, 0)]], []),
    "c": (0.54, [arc(0.3, X_HEIGHT / 2, 0.3, X_HEIGHT / 2, 42, 318)], []),
    "o": (0.6, [arc(0.3, X_HEIGHT / 2, 0.3, X_HEIGHT / 2, 0, 360)], []),
    "r": (0.34, [[(0, 0), (0, X_HEIGHT)], [(0, X_HEIGHT * 0.45)] + arc(0.3, X_HEIGHT * 0.45, 0.3, X_HEIGHT * 0.55, 180, 80)], []),
    "n": (0.52, [[(0, 0), (0, X_HEIGHT)], [(0, X_HEIGHT - 0.27)] + arc(0.26, X_HEIGHT - 0.27, 0.26, 0.27, 180, 0) + [(0.52, 0)]], []),
    "s": (0.46, [arc(0.23, X_HEIGHT * 0.75, 0.23, X_HEIGHT * 0.25, 25, 270) + arc(0.23, X_HEIGHT * 0.25, 0.23, X_HEIGHT * 0.25, 90, -155)], []),
    "t": (0.34, [[(0.1, 0.94), (0.1, 0.14)] + arc(0.26, 0.14, 0.16, 0.14, 180, 280), [(0, X_HEIGHT), (0.32, X_HEIGHT)]], []),
    "a": (0.56, [arc(0.27, X_HEIGHT * 0.42, 0.27, X_HEIGHT * 0.42, 0, 360), [(0.56, X_HEIGHT), (0.56, 0)]], []),
    "i": (0.0, [[(0, 0), (0, X_HEIGHT)]], [(0, X_HEIGHT + 0.22)]),
}


def text_samples(text, left, baseline, size, weight, tracking):
    """Draws text with its baseline at `baseline` (pixels) and returns the covered samples and its width."""
    radius = weight * size / 2
    covered, x = set(), left + radius
    for char in text:
        advance, strokes, dots = GLYPHS[char]
        place = lambda p: (x + p[0] * size, baseline - p[1] * size)
        for stroke in strokes:
            covered |= polyline([place(p) for p in stroke], radius)
        for dot in dots:
            cx, cy = place(dot)
            covered |= ellipse(cx, cy, radius * 1.15, radius * 1.15)
        x += advance * size + 2 * radius + tracking * size
    return covered, x - left - tracking * size


def draw_background(canvas):
    left, right = hex_colour("#0b3a5b"), hex_colour("#138a94")

    def colour(x, y):
        t = x / (WIDTH - 1)
        base = mix(left, right, t * t * (3 - 2 * t))
        shade = 1.0 + 0.10 * (1 - y / (HEIGHT - 1))
        return tuple(c * shade for c in base)

    canvas.fill(colour)
    # A soft wave of light crossing the strip.
    wave = [(x, 40 + 9 * math.sin(x / 70.0)) for x in range(0, WIDTH + 1, 4)]
    canvas.paint(polygon(wave + [(WIDTH, HEIGHT), (0, HEIGHT)]), (255, 255, 255), 0.05)
    canvas.paint(polygon([(x, y - 10) for x, y in wave] + [(WIDTH, HEIGHT), (0, HEIGHT)]), (255, 255, 255), 0.04)
    # Accent line along the bottom edge.
    canvas.paint(rounded_rect(0, HEIGHT - 3, WIDTH, HEIGHT, 0.01), hex_colour("#f2a541"))


def draw_icon(canvas, x0, y0, size):
    """The product icon: a clear drop on a light tile."""
    canvas.paint(rounded_rect(x0 + 1, y0 + 2, x0 + size + 1, y0 + size + 2, 8), (0, 0, 0), 0.25)
    tile_top, tile_bottom = hex_colour("#ffffff"), hex_colour("#d7eef2")
    canvas.paint(rounded_rect(x0, y0, x0 + size, y0 + size, 8),
                 lambda x, y: mix(tile_top, tile_bottom, (y - y0) / size))
    cx, cy, r = x0 + size / 2, y0 + size * 0.60, size * 0.25
    tip = (cx, y0 + size * 0.13)
    drop = arc(cx, cy, r, r, 150, 390, 48)
    drop = [(px, 2 * cy - py) for px, py in drop]
    drop_light, drop_dark = hex_colour("#37c3d0"), hex_colour("#0b5f86")
    canvas.paint(polygon([tip] + drop),
                 lambda x, y: mix(drop_light, drop_dark, max(0.0, min(1.0, (y - tip[1]) / (cy + r - tip[1])))))
    canvas.paint(polyline(arc(cx, cy, r * 0.62, r * 0.62, 200, 250, 12), 1.3), (255, 255, 255), 0.9)


def draw_logo(canvas, cx, cy, r):
    """The maker's mark: a hexagon ring around three rising bars."""
    outer = [(cx + r * math.cos(math.radians(90 + 60 * i)), cy + r * math.sin(math.radians(90 + 60 * i)))
             for i in range(7)]
    canvas.paint(polyline(outer, 1.6), (255, 255, 255), 0.92)
    for i, height in enumerate((0.45, 0.75, 1.05)):
        bx = cx - r * 0.42 + i * r * 0.42
        canvas.paint(rounded_rect(bx - r * 0.13, cy + r * 0.5 - r * height, bx + r * 0.13, cy + r * 0.5, 1.2),
                     hex_colour("#f2a541") if i == 2 else (255, 255, 255), 0.92)


def main():
    canvas = Canvas(WIDTH, HEIGHT)
    draw_background(canvas)
    draw_icon(canvas, 13, 8, 40)
    name, _ = text_samples("Pellucor", 66, 31, 22, 0.15, 0.14)
    canvas.paint(name, (255, 255, 255))
    word, _ = text_samples("Installation", 67, 49, 11.5, 0.12, 0.17)
    canvas.paint(word, hex_colour("#cdeef2"))
    draw_logo(canvas, WIDTH - 34, 27, 17)
    with open(sys.argv[1], "wb") as out:
        out.write(canvas.bmp())


if __name__ == "__main__":
    main()
