#!/usr/bin/env python3
# Draws every bitmap the player window needs: button strip, slider pictures, idle picture, icons.
# Usage: python3 tools/artwork/make_artwork.py res [--preview DIR]
# Standard library only; the output is the same bytes on every run.

import math
import os
import struct
import sys
import zlib

# Colours as (r, g, b) in 0..1.


def rgb(hexcode):
    return ((hexcode >> 16 & 255) / 255.0, (hexcode >> 8 & 255) / 255.0, (hexcode & 255) / 255.0)


DIALOG = rgb(0xC0C0C0)       # window background
ACCENT = rgb(0x6666CC)       # the window's button colour
MAGENTA = (1.0, 0.0, 1.0)    # transparent key of the thumb pictures
WHITE = (1.0, 1.0, 1.0)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def clamp01(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


def smoothstep(e0, e1, x):
    t = clamp01((x - e0) / (e1 - e0))
    return t * t * (3.0 - 2.0 * t)


# --- Shapes: signed distance (negative inside) and a bounding box ---------

class Shape:
    def bbox(self):
        raise NotImplementedError

    def sdf(self, x, y):
        raise NotImplementedError


class RoundRect(Shape):
    def __init__(self, x0, y0, x1, y1, r):
        self.cx, self.cy = (x0 + x1) / 2, (y0 + y1) / 2
        self.hx, self.hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r
        self.r = r
        self.box = (x0, y0, x1, y1)

    def bbox(self):
        return self.box

    def sdf(self, x, y):
        qx = abs(x - self.cx) - self.hx
        qy = abs(y - self.cy) - self.hy
        ox, oy = max(qx, 0.0), max(qy, 0.0)
        return math.sqrt(ox * ox + oy * oy) + min(max(qx, qy), 0.0) - self.r


class Circle(Shape):
    def __init__(self, cx, cy, r):
        self.cx, self.cy, self.r = cx, cy, r

    def bbox(self):
        return (self.cx - self.r, self.cy - self.r, self.cx + self.r, self.cy + self.r)

    def sdf(self, x, y):
        dx, dy = x - self.cx, y - self.cy
        return math.sqrt(dx * dx + dy * dy) - self.r


class Capsule(Shape):
    """A stroke with round caps from (ax, ay) to (bx, by)."""

    def __init__(self, ax, ay, bx, by, width):
        self.ax, self.ay, self.bx, self.by, self.h = ax, ay, bx, by, width / 2

    def bbox(self):
        h = self.h
        return (min(self.ax, self.bx) - h, min(self.ay, self.by) - h,
                max(self.ax, self.bx) + h, max(self.ay, self.by) + h)

    def sdf(self, x, y):
        px, py = x - self.ax, y - self.ay
        dx, dy = self.bx - self.ax, self.by - self.ay
        dd = dx * dx + dy * dy
        t = clamp01((px * dx + py * dy) / dd) if dd else 0.0
        ex, ey = px - dx * t, py - dy * t
        return math.sqrt(ex * ex + ey * ey) - self.h


class Arc(Shape):
    """A stroke along a circle from angle a0 sweeping to a1 (degrees, y down, clockwise)."""

    def __init__(self, cx, cy, r, a0, a1, width):
        self.cx, self.cy, self.r, self.h = cx, cy, r, width / 2
        self.a0, self.sweep = math.radians(a0), math.radians(a1 - a0)
        self.ends = [(cx + r * math.cos(a), cy + r * math.sin(a))
                     for a in (self.a0, self.a0 + self.sweep)]

    def bbox(self):
        e = self.r + self.h
        return (self.cx - e, self.cy - e, self.cx + e, self.cy + e)

    def sdf(self, x, y):
        dx, dy = x - self.cx, y - self.cy
        a = (math.atan2(dy, dx) - self.a0) % (2 * math.pi)
        if a <= self.sweep:
            return abs(math.sqrt(dx * dx + dy * dy) - self.r) - self.h
        return min(math.hypot(x - ex, y - ey) for ex, ey in self.ends) - self.h


class Polygon(Shape):
    """A convex polygon, corners rounded by r; points in either winding."""

    def __init__(self, points, r=0.0):
        # Wind so that the outward normal (dy, -dx) of each edge points away from the centre.
        mx = sum(p[0] for p in points) / len(points)
        my = sum(p[1] for p in points) / len(points)
        (x0, y0), (x1, y1) = points[-1], points[0]
        if (mx - x0) * (y1 - y0) - (my - y0) * (x1 - x0) > 0:
            points = points[::-1]
        self.outer = points
        self.r = r
        self.pts = self._inset(points, r) if r > 0 else list(points)

    @staticmethod
    def _lines(points):
        lines = []
        n = len(points)
        for i in range(n):
            (x0, y0), (x1, y1) = points[i - 1], points[i]
            dx, dy = x1 - x0, y1 - y0
            ln = math.sqrt(dx * dx + dy * dy)
            nx, ny = dy / ln, -dx / ln        # outward normal
            lines.append((nx, ny, nx * x0 + ny * y0))
        return lines

    def _inset(self, points, r):
        lines = [(nx, ny, d - r) for nx, ny, d in self._lines(points)]
        out = []
        for i in range(len(lines)):
            a1, b1, c1 = lines[i - 1]
            a2, b2, c2 = lines[i]
            det = a1 * b2 - a2 * b1
            out.append(((c1 * b2 - c2 * b1) / det, (a1 * c2 - a2 * c1) / det))
        # Intersection i lies between edges i-1 and i, that is at point i-1.
        return out[1:] + out[:1]

    def bbox(self):
        xs = [p[0] for p in self.outer]
        ys = [p[1] for p in self.outer]
        return (min(xs), min(ys), max(xs), max(ys))

    def sdf(self, x, y):
        pts = self.pts
        inside = -1e9
        best = 1e18
        n = len(pts)
        for i in range(n):
            (x0, y0), (x1, y1) = pts[i - 1], pts[i]
            dx, dy = x1 - x0, y1 - y0
            dd = dx * dx + dy * dy
            px, py = x - x0, y - y0
            ln = math.sqrt(dd)
            side = (px * dy - py * dx) / ln
            if side > inside:
                inside = side
            t = clamp01((px * dx + py * dy) / dd)
            ex, ey = px - dx * t, py - dy * t
            e = ex * ex + ey * ey
            if e < best:
                best = e
        d = inside if inside <= 0 else math.sqrt(best)
        return d - self.r


class Union(Shape):
    def __init__(self, *shapes):
        self.shapes = shapes

    def bbox(self):
        boxes = [s.bbox() for s in self.shapes]
        return (min(b[0] for b in boxes), min(b[1] for b in boxes),
                max(b[2] for b in boxes), max(b[3] for b in boxes))

    def sdf(self, x, y):
        return min(s.sdf(x, y) for s in self.shapes)


class Subtract(Shape):
    def __init__(self, base, cut):
        self.base, self.cut = base, cut

    def bbox(self):
        return self.base.bbox()

    def sdf(self, x, y):
        return max(self.base.sdf(x, y), -self.cut.sdf(x, y))


class Translate(Shape):
    def __init__(self, shape, dx, dy):
        self.shape, self.dx, self.dy = shape, dx, dy

    def bbox(self):
        x0, y0, x1, y1 = self.shape.bbox()
        return (x0 + self.dx, y0 + self.dy, x1 + self.dx, y1 + self.dy)

    def sdf(self, x, y):
        return self.shape.sdf(x - self.dx, y - self.dy)


# --- Canvas: premultiplied RGBA floats, 4x4 supersampled coverage ----------

SUB = [(i + 0.5) / 4.0 for i in range(4)]


class Canvas:
    def __init__(self, w, h, colour=(0.0, 0.0, 0.0), alpha=1.0):
        self.w, self.h = w, h
        n = w * h
        self.r = [colour[0] * alpha] * n
        self.g = [colour[1] * alpha] * n
        self.b = [colour[2] * alpha] * n
        self.a = [alpha] * n

    def coverage(self, shape, px, py):
        d = shape.sdf(px + 0.5, py + 0.5)
        if d >= 0.75:
            return 0.0
        if d <= -0.75:
            return 1.0
        hits = 0
        for sy in SUB:
            for sx in SUB:
                if shape.sdf(px + sx, py + sy) <= 0.0:
                    hits += 1
        return hits / 16.0

    def fill(self, shape, colour, opacity=1.0):
        """colour: (r, g, b) or a function (x, y) -> (r, g, b) of the pixel centre."""
        x0, y0, x1, y1 = shape.bbox()
        xa, ya = max(0, int(math.floor(x0)) - 1), max(0, int(math.floor(y0)) - 1)
        xb, yb = min(self.w, int(math.ceil(x1)) + 1), min(self.h, int(math.ceil(y1)) + 1)
        flat = not callable(colour)
        for y in range(ya, yb):
            row = y * self.w
            for x in range(xa, xb):
                c = self.coverage(shape, x, y)
                if c <= 0.0:
                    continue
                self.blend(row + x, colour if flat else colour(x + 0.5, y + 0.5), c * opacity)

    def blend(self, i, col, a):
        k = 1.0 - a
        self.r[i] = col[0] * a + self.r[i] * k
        self.g[i] = col[1] * a + self.g[i] * k
        self.b[i] = col[2] * a + self.b[i] * k
        self.a[i] = a + self.a[i] * k

    def paste(self, src, dx, dy):
        for y in range(src.h):
            for x in range(src.w):
                tx, ty = x + dx, y + dy
                if 0 <= tx < self.w and 0 <= ty < self.h:
                    s, t = y * src.w + x, ty * self.w + tx
                    k = 1.0 - src.a[s]
                    self.r[t] = src.r[s] + self.r[t] * k
                    self.g[t] = src.g[s] + self.g[t] * k
                    self.b[t] = src.b[s] + self.b[t] * k
                    self.a[t] = src.a[s] + self.a[t] * k

    def pixels(self, dither=False):
        """Rows of straight (r, g, b, a) bytes, top row first."""
        out = []
        for y in range(self.h):
            row = []
            for x in range(self.w):
                i = y * self.w + x
                a = self.a[i]
                off = (BAYER[y & 3][x & 3] + 0.5) / 16.0 if dither else 0.5
                if a <= 0.0:
                    row.append((0, 0, 0, 0))
                    continue
                row.append(tuple(min(255, int(clamp01(v / a) * 255.0 + off))
                                 for v in (self.r[i], self.g[i], self.b[i]))
                           + (min(255, int(a * 255.0 + 0.5)),))
            out.append(row)
        return out


BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def vgradient(y0, y1, top, bottom):
    def colour(x, y):
        return mix(top, bottom, clamp01((y - y0) / (y1 - y0)))
    return colour


# --- File writers ------------------------------------------------------------

def bmp_bytes(rows):
    """24-bit uncompressed bottom-up BMP with a BITMAPINFOHEADER."""
    h, w = len(rows), len(rows[0])
    stride = (w * 24 + 31) // 32 * 4
    data = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b, _ in row:
            line += bytes((b, g, r))
        line += bytes(stride - len(line))
        data += line
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    head = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(data), 0, 0, 14 + len(info))
    return head + info + bytes(data)


def png_bytes(rows, alpha=True):
    h, w = len(rows), len(rows[0])
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for px in row:
            raw += bytes(px if alpha else px[:3])

    def chunk(kind, body):
        return (struct.pack('>I', len(body)) + kind + body
                + struct.pack('>I', zlib.crc32(kind + body) & 0xFFFFFFFF))

    ihdr = struct.pack('>IIBBBBB', w, h, 8, 6 if alpha else 2, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr)
            + chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b''))


# --- Button strip --------------------------------------------------------------

CELL = 32

# Button faces per column: (top, bottom, outline, glyph, glyph shift).
FACES = {
    0: (rgb(0xA9ADB4), rgb(0x9EA2A9), rgb(0x8E9299), rgb(0xC9CCD1), 0.0),   # never drawn: disabled
    1: (rgb(0x4F5768), rgb(0x363C48), rgb(0x2A2F39), rgb(0xEEF1F6), 0.0),   # normal
    2: (rgb(0x5B61C2), rgb(0x7177DB), rgb(0x3E4398), rgb(0xFFFFFF), 0.75),  # pressed or latched
    3: (rgb(0x646D82), rgb(0x474F5E), rgb(0x333946), rgb(0xFFFFFF), 0.0),   # hover
}


def glyph_first(cx, cy):
    return Union(RoundRect(cx - 6.0, cy - 6.0, cx - 3.5, cy + 6.0, 0.6),
                 Polygon([(cx + 6.0, cy - 6.5), (cx + 6.0, cy + 6.5), (cx - 3.0, cy)], 0.7))


def glyph_end(cx, cy):
    return Union(RoundRect(cx + 3.5, cy - 6.0, cx + 6.0, cy + 6.0, 0.6),
                 Polygon([(cx - 6.0, cy - 6.5), (cx - 6.0, cy + 6.5), (cx + 3.0, cy)], 0.7))


def glyph_play(cx, cy):
    return Polygon([(cx - 4.5, cy - 7.0), (cx - 4.5, cy + 7.0), (cx + 7.0, cy)], 0.8)


def glyph_pause(cx, cy):
    return Union(RoundRect(cx - 5.5, cy - 6.5, cx - 1.75, cy + 6.5, 0.8),
                 RoundRect(cx + 1.75, cy - 6.5, cx + 5.5, cy + 6.5, 0.8))


def glyph_stop(cx, cy):
    return RoundRect(cx - 5.75, cy - 5.75, cx + 5.75, cy + 5.75, 1.5)


# Row of the strip for each glyph; rows 1, 2 and 6 stay empty.
BUTTON_ROWS = {0: glyph_first, 3: glyph_play, 4: glyph_pause, 5: glyph_stop, 7: glyph_end}


def draw_button(canvas, ox, oy, column, glyph):
    top, bottom, outline, ink, shift = FACES[column]
    # Soft shadow below the face (none when pressed in).
    if column != 2:
        canvas.fill(RoundRect(ox + 1, oy + 2, ox + 31, oy + 31.5, 6.5), (0.0, 0.0, 0.0), 0.16)
    canvas.fill(RoundRect(ox + 1, oy + 1, ox + 31, oy + 31, 6.5), outline)
    canvas.fill(RoundRect(ox + 2, oy + 2, ox + 30, oy + 30, 5.5),
                vgradient(oy + 2, oy + 30, top, bottom))
    if column == 2:
        # Inset: a dark band along the top inner edge.
        canvas.fill(Subtract(RoundRect(ox + 2, oy + 2, ox + 30, oy + 30, 5.5),
                             RoundRect(ox + 2, oy + 3.5, ox + 30, oy + 31, 5.5)),
                    (0.0, 0.0, 0.0), 0.28)
    else:
        # Raised: a faint light line along the top inner edge.
        canvas.fill(Subtract(RoundRect(ox + 2, oy + 2, ox + 30, oy + 30, 5.5),
                             RoundRect(ox + 2, oy + 3, ox + 30, oy + 31, 5.5)),
                    WHITE, 0.14)
    cx, cy = ox + 16.0, oy + 16.0 + shift
    if column != 0:
        canvas.fill(Translate(glyph(cx, cy), 0, 0.8), (0.0, 0.0, 0.0), 0.22)
    canvas.fill(glyph(cx, cy), ink)


def make_buttons():
    c = Canvas(4 * CELL, 8 * CELL, DIALOG)
    for row, glyph in sorted(BUTTON_ROWS.items()):
        for column in range(4):
            draw_button(c, column * CELL, row * CELL, column, glyph)
    return c


# --- Slider pictures -------------------------------------------------------------

CHANNEL_W, CHANNEL_H = 717, 17
THUMB_W, THUMB_H = 23, 11
TRACK = (2.0, 3.0, 709.0, 8.0)   # the thumb centre runs from x 11 to 699, y centre 5.5


def make_channel(played):
    c = Canvas(CHANNEL_W, CHANNEL_H, DIALOG)
    x0, y0, x1, y1 = TRACK
    r = (y1 - y0) / 2
    if played:
        c.fill(RoundRect(x0, y0, x1, y1, r), rgb(0x3E4398))
        c.fill(RoundRect(x0 + 0.5, y0 + 0.5, x1 - 0.5, y1 - 0.5, r - 0.5),
               vgradient(y0, y1, rgb(0x7A80E0), rgb(0x5A60C8)))
    else:
        c.fill(RoundRect(x0, y0 + 0.5, x1, y1 + 0.5, r), WHITE, 0.45)   # lower highlight
        c.fill(RoundRect(x0, y0, x1, y1, r), rgb(0x7F848D))
        c.fill(RoundRect(x0 + 0.5, y0 + 1.0, x1 - 0.5, y1 - 0.5, r - 0.5),
               vgradient(y0, y1, rgb(0x8F949C), rgb(0xA3A7AE)))
    return c


def make_thumb(dragged):
    """Drawn on the dialog colour; pixels the shape does not reach become the key colour."""
    face = Canvas(THUMB_W, THUMB_H, DIALOG)
    pill = RoundRect(0.0, 0.0, THUMB_W, THUMB_H, THUMB_H / 2)
    inner = RoundRect(1.0, 1.0, THUMB_W - 1.0, THUMB_H - 1.0, THUMB_H / 2 - 1.0)
    if dragged:
        face.fill(pill, rgb(0x353A8C))
        face.fill(inner, vgradient(1, THUMB_H - 1, rgb(0x8A90EC), rgb(0x5C62CC)))
        grip = rgb(0xE6E8FA)
    else:
        face.fill(pill, rgb(0x4A5160))
        face.fill(inner, vgradient(1, THUMB_H - 1, rgb(0xFFFFFF), rgb(0xDADDE3)))
        grip = rgb(0x7C8290)
    cx = THUMB_W / 2
    for dx in (-3.0, 0.0, 3.0):
        face.fill(RoundRect(cx + dx - 0.5, 3.0, cx + dx + 0.5, 8.0, 0.4), grip)
    for y in range(THUMB_H):
        for x in range(THUMB_W):
            if face.coverage(pill, x, y) < 0.3:
                i = y * THUMB_W + x
                face.r[i], face.g[i], face.b[i] = MAGENTA
    return face


# --- Idle picture --------------------------------------------------------------

PANE_W, PANE_H = 765, 530


def letter_shapes(ch, x, y, h, s):
    """One letter of the word mark, cap height h, stroke s; returns (shape, advance)."""
    q = s / 2
    if ch in 'OQ':
        w = h
        r = (h - s) / 2
        parts = [Arc(x + w / 2, y + h / 2, r, 0, 360, s)]
        if ch == 'Q':
            parts.append(Capsule(x + w * 0.62, y + h * 0.66, x + w + s * 0.3, y + h + s * 0.3, s))
        return Union(*parts), w
    if ch == 'U':
        w = h * 0.78
        r = w / 2 - q
        return Union(Capsule(x + q, y + q, x + q, y + h - w / 2, s),
                     Capsule(x + w - q, y + q, x + w - q, y + h - w / 2, s),
                     Arc(x + w / 2, y + h - w / 2, r, 0, 180, s)), w
    if ch == 'R':
        w = h * 0.74
        b = h * 0.56
        rb = (b - q - q) / 2
        bx = x + w - q - rb
        return Union(Capsule(x + q, y + q, x + q, y + h - q, s),
                     Capsule(x + q, y + q, bx, y + q, s),
                     Capsule(x + q, y + b - q, bx, y + b - q, s),
                     Arc(bx, y + q + rb, rb, -90, 90, s),
                     Capsule(bx - rb * 0.15, y + b - q, x + w - q, y + h - q, s)), w
    if ch == 'V':
        w = h * 0.86
        return Union(Capsule(x + q, y + q, x + w / 2, y + h - q, s),
                     Capsule(x + w / 2, y + h - q, x + w - q, y + q, s)), w
    if ch == 'E':
        w = h * 0.66
        return Union(Capsule(x + q, y + q, x + q, y + h - q, s),
                     Capsule(x + q, y + q, x + w - q, y + q, s),
                     Capsule(x + q, y + h / 2, x + w * 0.86 - q, y + h / 2, s),
                     Capsule(x + q, y + h - q, x + w - q, y + h - q, s)), w
    if ch == 'X':
        w = h * 0.8
        return Union(Capsule(x + q, y + q, x + w - q, y + h - q, s),
                     Capsule(x + w - q, y + q, x + q, y + h - q, s)), w
    raise ValueError(ch)


def word_mark(text, cx, top, h, s, tracking):
    widths = [letter_shapes(ch, 0, 0, h, s)[1] for ch in text]
    total = sum(widths) + tracking * (len(text) - 1)
    x = cx - total / 2
    shapes = []
    for ch, w in zip(text, widths):
        shapes.append(letter_shapes(ch, x, top, h, s)[0])
        x += w + tracking
    return shapes


def camera_glyph(cx, cy, k):
    """A video camera: body with a lens hood on the right; k scales it (1 = 128 px wide)."""
    body = RoundRect(cx - 64 * k, cy - 38 * k, cx + 22 * k, cy + 38 * k, 14 * k)
    hood = Polygon([(cx + 30 * k, cy - 8 * k), (cx + 64 * k, cy - 30 * k),
                    (cx + 64 * k, cy + 30 * k), (cx + 30 * k, cy + 8 * k)], 4 * k)
    play = Polygon([(cx - 30 * k, cy - 19 * k), (cx - 30 * k, cy + 19 * k),
                    (cx + 2 * k, cy)], 3.5 * k)
    return body, hood, play


def make_idle():
    c = Canvas(PANE_W, PANE_H)
    cx, cy = PANE_W / 2, PANE_H / 2
    centre, edge = rgb(0x1B1F27), rgb(0x050608)
    # Background: a soft radial vignette, slightly lifted behind the mark.
    for y in range(PANE_H):
        for x in range(PANE_W):
            dx, dy = (x + 0.5 - cx) / (PANE_W * 0.62), (y + 0.5 - cy * 0.92) / (PANE_H * 0.62)
            t = smoothstep(0.0, 1.0, math.sqrt(dx * dx + dy * dy))
            i = y * PANE_W + x
            c.r[i], c.g[i], c.b[i] = mix(centre, edge, t)
    my = cy - 32
    body, hood, play = camera_glyph(cx, my, 1.0)
    c.fill(Translate(Union(body, hood), 0, 3), (0.0, 0.0, 0.0), 0.35)
    c.fill(Union(body, hood), vgradient(my - 38, my + 38, rgb(0x3D4454), rgb(0x2A303C)))
    c.fill(Subtract(body, RoundRect(cx - 64, my - 36.5, cx + 22, my + 40, 14)), WHITE, 0.07)
    c.fill(play, vgradient(my - 19, my + 19, rgb(0x6E74D6), rgb(0x5057B8)))
    for shape in word_mark('QUORVEX', cx, my + 76, 26.0, 3.2, 14.0):
        c.fill(shape, rgb(0x5A6374))
    c.fill(Capsule(cx - 38, my + 124, cx + 38, my + 124, 2.0), ACCENT, 0.55)
    return c


# --- Application icon ----------------------------------------------------------

def make_icon(size):
    k = size / 256.0
    c = Canvas(size, size, (0.0, 0.0, 0.0), 0.0)
    pad = 16 * k
    tile = RoundRect(pad, pad, size - pad, size - pad, 52 * k)
    c.fill(Translate(tile, 0, 4 * k), (0.0, 0.0, 0.0), 0.30)
    c.fill(tile, vgradient(pad, size - pad, rgb(0x7C83E6), rgb(0x3C42A6)))
    c.fill(Subtract(tile, RoundRect(pad, pad + max(2.0 * k, 1.0), size - pad, size - pad + 4 * k, 52 * k)),
           WHITE, 0.25)
    body, hood, play = camera_glyph(size / 2, size / 2 + 2 * k, 1.2 * k)
    c.fill(Translate(Union(body, hood), 0, 4 * k), (0.05, 0.05, 0.2), 0.30)
    c.fill(Union(body, hood), vgradient(size / 2 - 46 * k, size / 2 + 46 * k,
                                        WHITE, rgb(0xE1E4F4)))
    c.fill(play, vgradient(size / 2 - 22 * k, size / 2 + 22 * k, rgb(0x6E75DA), rgb(0x4A51B8)))
    return c


# --- Previews --------------------------------------------------------------------

def upscale(rows, n):
    out = []
    for row in rows:
        big = [px for px in row for _ in range(n)]
        out.extend([big] * n)
    return out


def on_background(rows, colour):
    """Straight RGBA rows composed over a solid colour."""
    bg = tuple(int(v * 255 + 0.5) for v in colour)
    return [[tuple((p[i] * p[3] + bg[i] * (255 - p[3]) + 127) // 255 for i in range(3)) + (255,)
             for p in row] for row in rows]


def mock_window(buttons, channel, played, thumb, thumb_drag):
    """The control row as the window shows it: slider at 40 %, the five buttons."""
    w, h = 760, 140
    c = [[tuple(int(v * 255 + 0.5) for v in DIALOG) + (255,)] * w for _ in range(h)]

    def blit(src, dx, dy, sx=0, sy=0, sw=None, sh=None, key=None):
        sw = len(src[0]) - sx if sw is None else sw
        sh = len(src) - sy if sh is None else sh
        for y in range(sh):
            row = c[dy + y] = list(c[dy + y])
            for x in range(sw):
                p = src[sy + y][sx + x]
                if key is None or p[:3] != key:
                    row[dx + x] = p

    sx, sy = 20, 12
    pos = 40
    centre = 0 + int(688 * pos / 100) + THUMB_W // 2
    blit(played, sx, sy, 0, 0, centre, CHANNEL_H)
    blit(channel, sx + centre, sy, centre, 0, CHANNEL_W - centre, CHANNEL_H)
    blit(thumb, sx + centre - THUMB_W // 2, sy, key=(255, 0, 255))
    # Second slider: thumb being dragged at 75 %.
    centre2 = int(688 * 75 / 100) + THUMB_W // 2
    blit(played, sx, sy + 22, 0, 0, centre2, CHANNEL_H)
    blit(channel, sx + centre2, sy + 22, centre2, 0, CHANNEL_W - centre2, CHANNEL_H)
    blit(thumb_drag, sx + centre2 - THUMB_W // 2, sy + 22, key=(255, 0, 255))
    # Buttons First, Pause (latched), Play, Stop, End, 1 px apart; then each state of Play.
    order = [(0, 1), (4, 2), (3, 1), (5, 1), (7, 1)]
    for n, (row, col) in enumerate(order):
        blit(buttons, 30 + 33 * n, 62, col * CELL, row * CELL, CELL, CELL)
    for n, col in enumerate((1, 2, 3, 0)):
        blit(buttons, 260 + 33 * n, 62, col * CELL, 3 * CELL, CELL, CELL)
    for n, (row, _) in enumerate(order):
        blit(buttons, 420 + 33 * n, 62, 3 * CELL, row * CELL, CELL, CELL)
    for n, (row, _) in enumerate(order):
        blit(buttons, 420 + 33 * n, 62 + 34, 2 * CELL, row * CELL, CELL, CELL)
    return c


# --- Main ------------------------------------------------------------------------

def build():
    buttons = make_buttons().pixels()
    thumb = make_thumb(False).pixels()
    thumb_drag = make_thumb(True).pixels()
    channel = make_channel(False).pixels()
    played = make_channel(True).pixels()
    idle = make_idle().pixels(dither=True)
    icon = make_icon(256).pixels()
    icon48 = make_icon(48).pixels()
    files = {
        'PlayButton.bmp': bmp_bytes(buttons),
        'SliderChannel.bmp': bmp_bytes(channel),
        'SliderPlayed.bmp': bmp_bytes(played),
        'SliderThumb.bmp': bmp_bytes(thumb),
        'SliderThumbDrag.bmp': bmp_bytes(thumb_drag),
        'displayback.bmp': bmp_bytes(idle),
        'quorvex.png': png_bytes(icon),
        'quorvex-48.png': png_bytes(icon48),
    }
    pictures = dict(buttons=buttons, thumb=thumb, thumb_drag=thumb_drag, channel=channel,
                    played=played, idle=idle, icon=icon, icon48=icon48)
    return files, pictures


def write_previews(folder, p):
    os.makedirs(folder, exist_ok=True)
    previews = {
        'buttons-x4.png': upscale(p['buttons'], 4),
        'thumbs-x8.png': upscale(p['thumb'] + p['thumb_drag'], 8),
        'channel-left-x6.png': upscale([r[:80] for r in p['channel'] + p['played']], 6),
        'idle.png': p['idle'],
        'icon-on-dark.png': on_background(p['icon'], rgb(0x202124)),
        'icon-on-light.png': on_background(p['icon'], rgb(0xF2F2F2)),
        'icon48-x4.png': upscale(on_background(p['icon48'], rgb(0xF2F2F2)), 4),
        'mock.png': mock_window(p['buttons'], p['channel'], p['played'], p['thumb'],
                                p['thumb_drag']),
    }
    previews['mock-x2.png'] = upscale(previews['mock.png'], 2)
    previews['mock-thumbs-x8.png'] = upscale([r[280:330] + r[520:570] for r in
                                              previews['mock.png'][8:60]], 8)
    for name, rows in previews.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(png_bytes(rows))


def main(argv):
    args = list(argv[1:])
    preview = None
    if '--preview' in args:
        i = args.index('--preview')
        if i + 1 >= len(args):
            sys.exit('usage: make_artwork.py OUTDIR [--preview DIR]')
        preview = args[i + 1]
        del args[i:i + 2]
    if len(args) != 1:
        sys.exit('usage: make_artwork.py OUTDIR [--preview DIR]')
    out = args[0]
    os.makedirs(out, exist_ok=True)
    files, pictures = build()
    for name, data in sorted(files.items()):
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)
    if preview:
        write_previews(preview, pictures)


if __name__ == '__main__':
    main(sys.argv)
