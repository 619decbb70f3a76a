"""Pictures stored row by row, end to end: a 16-pixel-wide glyph of a PSF2 console
font (two bytes a row) and 1-bit BMPs 20 pixels wide (rows padded to four bytes).
Byte columns set with Ctrl+W, the stride typed into the Ctrl+R box, the picture's
first byte into the Goto box, the columns lined up with Ctrl+L: every cell of the
picture read back from the screen is the picture's pixel, at 100 %, zoomed in and
zoomed out past the lines.

A BMP's pixel data ends the file, so an icon's data starts less than a screen of
rows before the end and Goto cannot bring it to the top row. With a stride the
scroll range lets the file's last byte reach the last whole row, and a Goto past
the range's end stops on the last position with the typed address's place in a
row: the icon shows lined up, its last stored row on the last whole row, and Page
Down there leaves it where it is."""

import struct

import xharness as xh

# A glyph 16 pixels wide and high, wider than a byte on purpose, and not symmetric.
GLYPH = [
    "................",
    "....########....",
    "...##......##...",
    "..##........##..",
    ".##.............",
    ".##.............",
    ".##.............",
    ".##.....#######.",
    ".##..........##.",
    ".##..........##.",
    "..##........###.",
    "...##......####.",
    "....#######..##.",
    "................",
    "#..............#",
    "################",
]
GLYPH_INDEX = 1
PSF2_HEADER = 32


def pack_rows(rows, stride):
    """Rows of '#'/'.' as bytes, most significant bit leftmost, each row padded to stride bytes."""
    out = bytearray()
    for row in rows:
        bits = row.ljust(stride * 8, ".")
        out += bytes(int(bits[b * 8:b * 8 + 8].replace("#", "1").replace(".", "0"), 2) for b in range(stride))
    return bytes(out)


def psf2_font():
    """A PSF2 font of four 16x16 glyphs: the test glyph among busy neighbours, so a
    wrong address or a wrong column shows other bits."""
    busy = [bytes([0xAA, 0x55] * 16), None, bytes([0xFF, 0x0F] * 16), bytes((i * 37 + 5) & 0xFF for i in range(32))]
    busy[GLYPH_INDEX] = pack_rows(GLYPH, 2)
    header = struct.pack("<8I", 0x864AB572, 0, PSF2_HEADER, 0, len(busy), 32, 16, 16)
    return header + b"".join(busy), PSF2_HEADER + GLYPH_INDEX * 32


def bmp_picture(path, height):
    """A 1-bit BMP 20 pixels wide written by PIL; returns the rows as the file stores
    them (bottom row first) and the address of the first."""
    width = 20

    def pixel(x, y):  # a frame, a diagonal, and a dot that tells left from right
        return x in (0, width - 1) or y in (0, height - 1) or x == y % width or (x, y) == (16, 3)

    image = xh.Image.new("1", (width, height))
    for y in range(height):
        for x in range(width):
            image.putpixel((x, y), 255 if pixel(x, y) else 0)
    image.save(path, "BMP")
    data = path.read_bytes()
    start, = struct.unpack_from("<I", data, 10)
    stored_height, = struct.unpack_from("<i", data, 22)
    xh.check(stored_height == height and len(data) == start + 4 * height,
             f"unexpected BMP layout: height {stored_height}, {len(data)} bytes from {start}")
    rows = ["".join("#" if pixel(x, y) else "." for x in range(width)) for y in range(height)]
    # The file holds the bottom row first, each padded with zeros to four bytes; the
    # screen shows the rows in file order.
    stored = list(reversed(rows))
    xh.check(data[start:] == pack_rows(stored, 4), "the BMP's rows are not stored as expected")
    return stored, start


class Viewer:
    def __init__(self, session, path):
        self.session = session
        self.app = session.start(path)
        self.window = session.find_window(r"Tessarin - .*")
        session.wait_title(self.window, f"Tessarin - {path.name}")
        session.wait_grid(self.window)
        session.focus(self.window)

    def answer_box(self, keys, title, text):
        self.session.answer_box(self.window, keys, title, text)

    def expect_picture(self, what, grid, rows, lined=True, top=0):
        """Every cell of the picture, read at the cells' places in the grid from
        screen row `top` down."""
        def probe(shot):
            wrong = []
            for y, row in enumerate(rows):
                for x, pixel in enumerate(row):
                    bit = grid.cell_bit(shot, x, top + y)
                    if isinstance(bit, str):
                        return bit
                    if bit != (pixel == "#"):
                        wrong.append((x, y))
            if not wrong:
                return None
            shown = ["".join("#" if grid.cell_bit(shot, x, top + y) == 1 else "." for x in range(len(rows[0])))
                     for y in range(len(rows))]
            return f"{len(wrong)} cells differ, first at (x, y) = {wrong[:4]}; the screen shows\n" + "\n".join(shown)

        self.session.wait_picture(self.window, what, probe, lined=lined)


def set_up(viewer, columns, stride, address):
    grid = xh.Grid(byte_width=1)
    for width in range(2, columns + 1):
        viewer.session.key("ctrl+w")
        grid = xh.Grid(byte_width=width)
        viewer.session.wait_width(viewer.window, grid.client_width)
    viewer.answer_box("ctrl+r", "Row stride", str(stride))
    viewer.answer_box("ctrl+g", "Goto", f"{address:x}")
    viewer.session.key("ctrl+l")
    return grid


def glyph_at_three_zooms(session):
    font, address = psf2_font()
    path = session.tmp / "font16.psf"
    path.write_bytes(font)
    viewer = Viewer(session, path)
    grid = set_up(viewer, columns=2, stride=2, address=address)
    viewer.expect_picture("the glyph at 100 %", grid, GLYPH)

    session.key("ctrl+equal")
    zoomed = xh.Grid(cell_width=16, byte_width=2, row_pitch=16)
    session.wait_width(viewer.window, zoomed.client_width)
    viewer.expect_picture("the glyph zoomed in", zoomed, GLYPH)

    # Down to two pixels a row: no lines, the cells touch.
    session.key("ctrl+0")
    session.wait_width(viewer.window, grid.client_width)
    for pitch in (8, 6, 4, 3, 2):
        session.key("ctrl+minus")
        small = xh.Grid(cell_width=pitch, byte_width=2, row_pitch=pitch)
        session.wait_width(viewer.window, small.client_width)
    xh.check(small.line == 0, "zoomed out this far the grid has no lines")
    viewer.expect_picture("the glyph zoomed out", small, GLYPH, lined=False)
    session.quit(viewer.app, viewer.window)


def tall_bmp_at_actual_size(session):
    """Taller than the window: its first stored row goes to the top row."""
    path = session.tmp / "picture.bmp"
    rows, address = bmp_picture(path, 48)
    viewer = Viewer(session, path)
    grid = set_up(viewer, columns=3, stride=4, address=address)
    shown = viewer.session.wait_grid(viewer.window).client_height // xh.ROW_HEIGHT
    xh.check(16 <= shown < len(rows), f"{shown} whole rows in view")
    # Three columns show 24 cells a row: the picture's 20 and 4 bits of padding.
    viewer.expect_picture("the BMP with its padding", grid, [row + "...." for row in rows[:shown]])
    session.quit(viewer.app, viewer.window)


def icon_bmp_at_the_end(session):
    """A 20 x 16 icon, 126 bytes: its data starts 16 rows before the end of the file."""
    path = session.tmp / "icon.bmp"
    rows, address = bmp_picture(path, 16)
    xh.check(address == 0x3E and path.stat().st_size == 126, "a BMP of 126 bytes with its pixels at 3E")
    viewer = Viewer(session, path)
    grid = set_up(viewer, columns=3, stride=4, address=address)
    shown = viewer.session.wait_grid(viewer.window).client_height // xh.ROW_HEIGHT
    # More rows than the icon's, fewer than a row of positions short of the whole file.
    xh.check(len(rows) < shown < 31, f"{shown} whole rows in view")
    padded = [row + "...." for row in rows]
    viewer.expect_picture("the icon lined up, its last row on the last whole row", grid, padded,
                          top=shown - len(rows))
    session.key("Next")
    viewer.expect_picture("the icon where it was after Page Down", grid, padded, top=shown - len(rows))
    session.quit(viewer.app, viewer.window)


def test(session):
    glyph_at_three_zooms(session)
    tall_bmp_at_actual_size(session)
    icon_bmp_at_the_end(session)


if __name__ == "__main__":
    xh.run(test)
