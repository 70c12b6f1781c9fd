#!/usr/bin/env python3
"""Draws the window's two pictures and writes them as XPM files beside this script.

bed.xpm      32 x 32, 16-colour palette: the icon of the application and its window, a bed seen from the
             side (yellow frame, white pillow, red cover) on a dark blue ground.
bed.ico      the same picture as a 16-colour Windows icon, for the executables' resources on Windows, first;
             then the bed drawn again at 16, 24, 48 and 256 pixels (32-bit, the 256 one as PNG), so that
             Explorer, the taskbar and the title bar show it drawn for their size at every density.
convert.xpm  16 x 16: the export button's picture, a teal box with a grey plug at its left and a red curved
             arrow running from a small yellow-green ball in the top left corner down into the box. Its white
             ground is written as the transparent colour, so the button face shows through.
convert.bmp  the same picture as a 24-bit Windows bitmap with its white ground, for the native window on
             Windows, which draws the bottom-left pixel's colour transparent.
convert-20.bmp, convert-24.bmp, convert-32.bmp
             the picture drawn again for 125 %, 150 % and 200 %, as 32-bit bitmaps with an alpha channel:
             its shapes at that size, their edges smoothed, not the 16 pixels made larger.

Run it again after changing a drawing: python3 draw.py
"""

import pathlib
import struct
import zlib

HERE = pathlib.Path(__file__).resolve().parent

# The 16 colours of the classic VGA palette; both pictures keep to them.
PALETTE = {
    "black": "#000000", "maroon": "#800000", "green": "#008000", "olive": "#808000",
    "navy": "#000080", "purple": "#800080", "teal": "#008080", "silver": "#C0C0C0",
    "grey": "#808080", "red": "#FF0000", "lime": "#00FF00", "yellow": "#FFFF00",
    "blue": "#0000FF", "fuchsia": "#FF00FF", "aqua": "#00FFFF", "white": "#FFFFFF",
}
# The button's picture is in 24-bit colour and may use more.
PALETTE.update({"yellowgreen": "#A8D820", "darkyellowgreen": "#6C8C10"})


class Canvas:
    def __init__(self, width, height, ground):
        self.width, self.height = width, height
        self.pixels = [[ground] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        """Fills the rectangle with corners (x0, y0) and (x1, y1), both included."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, colour)

    def ellipse(self, x0, y0, x1, y1, colour):
        cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
        rx, ry = (x1 - x0 + 1) / 2, (y1 - y0 + 1) / 2
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if ((x + 0.5 - cx - 0.5) / rx) ** 2 + ((y + 0.5 - cy - 0.5) / ry) ** 2 <= 1.0:
                    self.put(x, y, colour)

    def points(self, coords, colour):
        for x, y in coords:
            self.put(x, y, colour)

    def xpm(self, name, transparent=None):
        colours = sorted({c for row in self.pixels for c in row})
        keys = "abcdefghijklmnop"
        key = {c: keys[i] for i, c in enumerate(colours)}
        lines = [f'"{self.width} {self.height} {len(colours)} 1",']
        for c in colours:
            value = "None" if c == transparent else PALETTE[c]
            lines.append(f'"{key[c]} c {value}",')
        rows = ['"' + "".join(key[c] for c in row) + '"' for row in self.pixels]
        lines += [r + "," for r in rows[:-1]] + [rows[-1]]
        return f"/* XPM */\n/* Drawn by draw.py; do not edit by hand. */\nstatic const char* {name}[] = {{\n" + \
            "\n".join(lines) + "\n};\n"


def ico(canvas):
    """The canvas as a Windows icon file holding one 4-bit (16-colour) image over the VGA palette, opaque."""
    order = list(PALETTE)[:16]
    width, height = canvas.width, canvas.height
    palette = b"".join(bytes([int(PALETTE[n][5:7], 16), int(PALETTE[n][3:5], 16), int(PALETTE[n][1:3], 16), 0])
                       for n in order)
    rows = []
    for row in reversed(canvas.pixels):  # bottom-up, as bitmaps are stored
        indices = [order.index(c) for c in row]
        rows.append(bytes((indices[i] << 4) | indices[i + 1] for i in range(0, width, 2)))
    xor = b"".join(rows)
    mask_row = ((width + 31) // 32) * 4
    mask = bytes(mask_row * height)
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    image = header + palette + xor + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", width, height, 16, 0, 1, 4, len(image), 22)
    return directory + image


def bmp(canvas):
    """The canvas as a 24-bit Windows bitmap file, bottom-up, each row padded to four bytes."""
    rows = []
    for row in reversed(canvas.pixels):
        data = b"".join(bytes([int(PALETTE[c][5:7], 16), int(PALETTE[c][3:5], 16), int(PALETTE[c][1:3], 16)])
                        for c in row)
        rows.append(data + bytes((-len(data)) % 4))
    pixels = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, 24, 0, len(pixels), 0, 0, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


class Shapes:
    """A drawing in the units of a grid (16 or 32), made of filled shapes painted in order, which can be drawn
    at any size: each pixel is sampled 4 x 4 times, and its colour and cover are those of its samples."""

    def __init__(self, units):
        self.units = units
        self.shapes = []  # (test of a point in units, colour)

    def rect(self, x0, y0, x1, y1, colour):
        """The area from (x0, y0) to (x1, y1) in units (the pixel grid's rect with corners x0, y0, x1 - 1,
        y1 - 1)."""
        self.shapes.append((lambda x, y: x0 <= x < x1 and y0 <= y < y1, colour))

    def ellipse(self, cx, cy, rx, ry, colour):
        self.shapes.append((lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0, colour))

    def polygon(self, points, colour):
        def inside(x, y):
            result = False
            for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
                if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                    result = not result
            return result
        self.shapes.append((inside, colour))

    def stroke(self, points, width, colour):
        """A line of `width` units along the polyline through `points`."""
        def near(x, y):
            for (ax, ay), (bx, by) in zip(points, points[1:]):
                dx, dy = bx - ax, by - ay
                t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
                if (x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 <= (width / 2) ** 2:
                    return True
            return False
        self.shapes.append((near, colour))

    def pixels(self, size):
        """Rows of (red, green, blue, alpha) at `size` x `size` pixels, top row first."""
        rows = []
        samples = 4
        for py in range(size):
            row = []
            for px in range(size):
                r = g = b = covered = 0
                for sy in range(samples):
                    for sx in range(samples):
                        x = (px + (sx + 0.5) / samples) * self.units / size
                        y = (py + (sy + 0.5) / samples) * self.units / size
                        colour = None
                        for test, c in self.shapes:
                            if test(x, y):
                                colour = c
                        if colour is not None:
                            value = PALETTE[colour]
                            r += int(value[1:3], 16)
                            g += int(value[3:5], 16)
                            b += int(value[5:7], 16)
                            covered += 1
                if covered:
                    row.append((round(r / covered), round(g / covered), round(b / covered),
                                round(255 * covered / samples ** 2)))
                else:
                    row.append((0, 0, 0, 0))
            rows.append(row)
        return rows


def bmp32(rows):
    """Rows of (red, green, blue, alpha) as a 32-bit Windows bitmap file, bottom-up, alpha not premultiplied."""
    height, width = len(rows), len(rows[0])
    pixels = b"".join(bytes([b, g, r, a]) for row in reversed(rows) for r, g, b, a in row)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 32, 0, len(pixels), 0, 0, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


def icon_image32(rows):
    """Rows as the 32-bit image of an icon: the bitmap's header of twice the height, BGRA bottom-up, the
    AND mask (all shown: the alpha channel decides)."""
    height, width = len(rows), len(rows[0])
    pixels = b"".join(bytes([b, g, r, a]) for row in reversed(rows) for r, g, b, a in row)
    mask = bytes(((width + 31) // 32) * 4 * height)
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    return header + pixels + mask


def png(rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(v for pixel in row for v in pixel) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def icon_file(images):
    """An icon file of (size, bits per pixel, image bytes), in that order."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    data = b""
    for size, bits, image in images:
        colours = 16 if bits == 4 else 0
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1, bits, len(image), offset)
        offset += len(image)
        data += image
    return directory + data


def bed():
    c = Canvas(32, 32, "navy")
    # Headboard (tall, on the left) and footboard (lower, on the right), with shaded inner edges.
    c.rect(3, 7, 6, 27, "yellow")
    c.rect(4, 6, 5, 6, "yellow")
    c.rect(6, 8, 6, 27, "olive")
    c.rect(25, 13, 28, 27, "yellow")
    c.rect(26, 12, 27, 12, "yellow")
    c.rect(25, 14, 25, 27, "olive")
    # The side rail joining them, and the floor shadow under the legs.
    c.rect(7, 22, 24, 24, "yellow")
    c.rect(7, 24, 24, 24, "olive")
    # Mattress under a red cover that hangs over the rail, with a darker fold.
    c.rect(7, 16, 24, 21, "red")
    c.rect(12, 15, 24, 15, "red")
    c.rect(7, 21, 24, 21, "maroon")
    c.rect(13, 17, 23, 17, "maroon")
    # The pillow against the headboard.
    c.ellipse(7, 11, 14, 16, "white")
    c.rect(9, 16, 13, 16, "silver")
    c.points([(14, 14), (14, 15)], "silver")
    return c


def convert_picture():
    c = Canvas(16, 16, "white")
    # The box: a front face, a lighter top and a darker side for depth, outlined.
    c.rect(7, 8, 14, 15, "teal")
    c.rect(8, 7, 15, 7, "aqua")
    c.rect(15, 7, 15, 14, "black")
    c.rect(7, 15, 14, 15, "black")
    c.rect(6, 8, 6, 15, "black")
    # The plug at its left side: a grey body with two prongs pointing away from the box.
    c.rect(3, 10, 5, 13, "grey")
    c.points([(3, 10), (3, 13)], "silver")
    c.rect(0, 10, 2, 10, "silver")
    c.rect(0, 13, 2, 13, "silver")
    # The small yellow-green ball in the top left corner.
    c.rect(1, 0, 2, 3, "yellowgreen")
    c.rect(0, 1, 3, 2, "yellowgreen")
    c.points([(1, 3), (2, 3), (3, 2)], "darkyellowgreen")
    # The red arrow: from the ball across the top, curving down into the box, its head pointing down.
    c.points([(4, 1), (5, 1), (6, 1), (7, 1), (8, 2), (9, 2), (10, 3), (10, 4), (11, 5)], "red")
    c.points([(4, 2), (5, 2), (6, 2), (7, 2), (8, 3), (9, 3), (9, 4), (10, 5)], "red")
    c.points([(8, 6), (9, 6), (10, 6), (11, 6), (12, 6), (9, 7), (10, 7), (11, 7), (10, 8)], "red")
    return c


def bed_shapes():
    """The bed of bed() as shapes on its 32-unit grid, for the icon's other sizes."""
    c = Shapes(32)
    c.rect(0, 0, 32, 32, "navy")
    for x0, y0, x1, y1, colour in [
            (3, 7, 6, 27, "yellow"), (4, 6, 5, 6, "yellow"), (6, 8, 6, 27, "olive"),
            (25, 13, 28, 27, "yellow"), (26, 12, 27, 12, "yellow"), (25, 14, 25, 27, "olive"),
            (7, 22, 24, 24, "yellow"), (7, 24, 24, 24, "olive"),
            (7, 16, 24, 21, "red"), (12, 15, 24, 15, "red"), (7, 21, 24, 21, "maroon"), (13, 17, 23, 17, "maroon")]:
        c.rect(x0, y0, x1 + 1, y1 + 1, colour)
    c.ellipse(11, 14, 4, 3, "white")
    c.rect(9, 16, 14, 17, "silver")
    return c


def convert_shapes():
    """The export button's picture of convert_picture() as shapes on its 16-unit grid: the box and the plug
    as rectangles, the ball round, the arrow a curved line with a head, for the picture's larger sizes."""
    c = Shapes(16)
    c.rect(7, 8, 15, 16, "teal")
    c.rect(8, 7, 16, 8, "aqua")
    c.rect(15, 7, 16, 15, "black")
    c.rect(7, 15, 15, 16, "black")
    c.rect(6, 8, 7, 16, "black")
    c.rect(3, 10, 6, 14, "grey")
    c.rect(0, 10, 3, 11, "silver")
    c.rect(0, 13, 3, 14, "silver")
    c.ellipse(2.2, 2.2, 2, 2, "darkyellowgreen")
    c.ellipse(2, 2, 1.8, 1.8, "yellowgreen")
    # A quadratic curve from beside the ball over to the right and down towards the box.
    curve = []
    for i in range(13):
        t = i / 12
        x = (1 - t) ** 2 * 4 + 2 * (1 - t) * t * 10.5 + t ** 2 * 10.5
        y = (1 - t) ** 2 * 2 + 2 * (1 - t) * t * 2 + t ** 2 * 6.2
        curve.append((x, y))
    c.stroke(curve, 1.9, "red")
    c.polygon([(7.9, 6), (13.1, 6), (10.5, 9.2)], "red")
    return c


def main():
    (HERE / "bed.xpm").write_text(bed().xpm("bed_xpm"))
    first = ico(bed())[22:]  # the 16-colour 32 x 32 image, without its directory
    shapes = bed_shapes()
    (HERE / "bed.ico").write_bytes(icon_file(
        [(32, 4, first)] + [(size, 32, icon_image32(shapes.pixels(size))) for size in (16, 24, 48)]
        + [(256, 32, png(shapes.pixels(256)))]))
    (HERE / "convert.xpm").write_text(convert_picture().xpm("convert_xpm", transparent="white"))
    (HERE / "convert.bmp").write_bytes(bmp(convert_picture()))
    for size in (20, 24, 32):
        (HERE / f"convert-{size}.bmp").write_bytes(bmp32(convert_shapes().pixels(size)))


if __name__ == "__main__":
    main()
