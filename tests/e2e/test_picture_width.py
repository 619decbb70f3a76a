"""One picture many bytes across, end to end.

A 1-bit PBM 320 pixels wide (rows of 40 bytes): three byte columns set up first, the
picture width typed into the Ctrl+K box, the pixel data brought to the top row with
Goto, zoomed out until the picture fits the screen: every cell read back from the
screen is the picture's pixel. At actual size Ctrl+C copies the rows in view, 40
bytes a line, and their picture; an empty width gives back the three columns, pixel
for pixel as they were.

A picture 4096 bytes across, opened with --width and --offset: far wider than the
screen, so the window is as wide as the screen and a horizontal scroll bar pans it.
Right and Ctrl+Right reach the right edge and stop there, the scroll bar's thumb
dragged to either end reaches both edges, and a stroke held while Right pans the view
joins the cell pressed to the cell under the pointer: the saved file has every cell
between them set."""

import io
import random

import xharness as xh
from test_clipboard_xclip import clipboard

SCREEN_WIDTH = 1280  # the harness's Xvfb screen
BAR = 16             # scroll bars' thickness
PBM_WIDTH, PBM_HEIGHT = 320, 64
ACROSS = PBM_WIDTH // 8
WIDE = 4096
WIDE_ROWS = 32
WIDE_TOP = 2 * WIDE  # --offset 2000: the file's third row on top
STROKE_ROW = 3       # screen row of the stroke; the file's row 5, its first bytes clear


def pbm_picture(path):
    """A P4 PBM written by PIL: a frame, a diagonal that crosses bytes, a block F (no
    mirror or flip of it looks the same), a marker dot and each row's number in
    binary in byte 38. Returns the file's bytes, where its pixels start, and the
    pixels as PIL reads them back (1 for black, which the format stores as a set bit)."""
    def black(x, y):
        return (x in (0, PBM_WIDTH - 1) or y in (0, PBM_HEIGHT - 1) or x == 5 * y
                or (20 <= x <= 27 and 10 <= y <= 50) or (20 <= x <= 60 and 10 <= y <= 17)
                or (20 <= x <= 48 and 28 <= y <= 34) or (x, y) == (300, 5)
                or (x // 8 == 38 and y & (0x80 >> x % 8)))

    image = xh.Image.new("1", (PBM_WIDTH, PBM_HEIGHT))
    for y in range(PBM_HEIGHT):
        for x in range(PBM_WIDTH):
            image.putpixel((x, y), 0 if black(x, y) else 255)
    image.save(path, "PPM")
    data = path.read_bytes()
    header = f"P4\n{PBM_WIDTH} {PBM_HEIGHT}\n".encode()
    xh.check(data.startswith(header) and len(data) == len(header) + ACROSS * PBM_HEIGHT,
             f"unexpected PBM layout: {data[:16]!r}, {len(data)} bytes")
    read = xh.Image.open(path)
    pixels = [[0 if read.getpixel((x, y)) else 1 for x in range(PBM_WIDTH)] for y in range(PBM_HEIGHT)]
    return data, len(header), pixels


def bit(data, address, i):
    return 1 if data[address % len(data)] & (0x80 >> i) else 0


def cells_problem(grid, shot, rows, places, pan, expected):
    """None when screen rows 0..rows-1 show expected(row, x) at every cell x of the
    byte places given (counted from the picture's left edge, the view panned by pan
    bytes), else where they first differ, with the row as the screen shows it."""
    for row in range(rows):
        for place in places:
            for i in range(8):
                x = 8 * place + i
                got = grid.cell_bit(shot, x - 8 * pan, row)
                if isinstance(got, str):
                    return got
                if got != expected(row, x):
                    shown = "".join("#" if grid.cell_bit(shot, 8 * (p - pan) + j, row) == 1 else "."
                                    for p in places for j in range(8))
                    want = "".join("#" if expected(row, 8 * p + j) else "." for p in places for j in range(8))
                    return f"picture cell {x} of row {row} differs; the row shows\n{shown}\nexpected\n{want}"
    return None


def rows_above_bar(shot, pitch):
    """Whole rows of the grid above the horizontal scroll bar."""
    return (shot.client_height - BAR) // pitch


def test_pbm(session):
    path = session.tmp / "picture.pbm"
    data, start, pixels = pbm_picture(path)
    app = session.start(path)
    window = session.find_window(r"Tessarin - picture\.pbm")
    session.wait_grid(window)
    session.focus(window)

    # Three byte columns, the second current (framed) and three rows down on its own.
    columns = xh.Grid(byte_width=3)
    session.key("ctrl+w", "ctrl+w")
    session.wait_width(window, columns.client_width)
    session.key("Tab", "Down", "Down", "Down")
    before = session.wait_picture(
        window, "three columns, the second three rows down",
        lambda s: columns.compare_column(s, 0, data[:20], "column 0") or
        columns.compare_column(s, 1, data[3:23], "column 1") or columns.compare_column(s, 2, data[:20], "column 2"))

    # 40 bytes across from the lead column's offset: wider than the screen, so the
    # window takes the screen's width and the bytes that fit show from the left.
    session.answer_box(window, "ctrl+k", "Picture width", "40")
    session.wait_width(window, SCREEN_WIDTH)
    actual = xh.Grid()
    in_view = range((SCREEN_WIDTH - 18 - actual.offset_width) // (8 * actual.cell_pitch))
    session.wait_picture(window, "rows of 40 bytes from address 0", lambda s: cells_problem(
        actual, s, rows_above_bar(s, xh.ROW_HEIGHT), in_view, 0, lambda r, x: bit(data, 40 * r + x // 8, x % 8)))

    # The pixels on top, zoomed out until all 320 cells fit: 8, 6, 4, then 3 pixels a
    # cell without lines.
    session.answer_box(window, "ctrl+g", "Goto", f"{start:x}")
    session.key(*["ctrl+minus"] * 4)
    small = xh.Grid(cell_width=3, row_pitch=3)
    session.wait_width(window, small.offset_width + PBM_WIDTH * small.cell_pitch + 18)
    session.wait_picture(window, "the whole PBM", lambda s: "its rows do not all fit" if s.client_height < 3 * PBM_HEIGHT
                         else cells_problem(small, s, PBM_HEIGHT, range(ACROSS), 0, lambda r, x: pixels[r][x]),
                         lined=False)

    # Copy at actual size: the rows in view, a line of 40 bytes each, and their picture.
    session.key("ctrl+0")
    session.wait_width(window, SCREEN_WIDTH)
    shot = session.wait_picture(window, "the PBM's first rows at actual size", lambda s: cells_problem(
        actual, s, rows_above_bar(s, xh.ROW_HEIGHT), in_view, 0, lambda r, x: pixels[r][x]))
    rows = rows_above_bar(shot, xh.ROW_HEIGHT)
    xh.check(8 < rows < PBM_HEIGHT, f"{rows} rows in view")
    want = "".join(" ".join("%02X" % b for b in data[start + ACROSS * r:start + ACROSS * (r + 1)]) + "\n"
                   for r in range(rows))
    session.key("ctrl+c")
    xh.wait_until("the copied rows, 40 bytes a line",
                  lambda: None if clipboard(session, "UTF8_STRING") == want.encode()
                  else f"the clipboard holds {clipboard(session, 'UTF8_STRING')!r}, want {want!r}")
    png = clipboard(session, "image/png")
    xh.check(png is not None, "no picture on the clipboard")
    picture = xh.Image.open(io.BytesIO(png)).convert("RGB")
    xh.check(picture.size == (PBM_WIDTH, rows), f"the copied picture is {picture.size}, want {(PBM_WIDTH, rows)}")
    wrong = [(x, y) for y in range(rows) for x in range(PBM_WIDTH)
             if picture.getpixel((x, y)) != (xh.TEXT_RGB if pixels[y][x] else xh.BASE_RGB)]
    xh.check(not wrong, f"copied picture pixels (x, y) that are not the PBM's: {wrong[:10]}")

    # Back where the picture started, an empty width gives the columns back as they were.
    session.answer_box(window, "ctrl+g", "Goto", "0")
    session.answer_box(window, "ctrl+k", "Picture width", "")
    session.wait_width(window, columns.client_width)
    session.wait_picture(window, "the three columns as before the picture",
                         lambda s: None if s.image.tobytes() == before.image.tobytes()
                         else "the window differs from before the picture")
    session.quit(app, window)


class ScrollBar:
    """The horizontal scroll bar at the bottom of the client area, left of the
    vertical one; its thumb is found on the screen."""

    def __init__(self, session, window, shot):
        self.session, self.window, self.shot = session, window, shot
        self.y = shot.client_height - BAR // 2  # client y of the bar's middle
        self.right = shot.width - BAR

    def thumb(self):
        """The thumb's left and right x: the run of pixels of one colour, other than
        the trough's, between the two arrow buttons."""
        shot = self.session.shot(self.window)
        line = [shot.px(x, self.y) for x in range(BAR, self.right - BAR)]
        trough = max(set(line), key=line.count)
        xs = [BAR + i for i, colour in enumerate(line) if colour != trough]
        xh.check(xs, "no thumb in the horizontal scroll bar")
        return xs[0], xs[-1]

    def drag_to(self, x):
        left, right = self.thumb()
        self.session.move(self.window, self.shot.client_top, (left + right) // 2, self.y)
        self.session.button("mousedown", 1)
        self.session.move(self.window, self.shot.client_top, x, self.y)
        self.session.button("mouseup", 1)


def test_wide(session):
    rng = random.Random(4096)
    data = bytearray(rng.randrange(256) for _ in range(WIDE * WIDE_ROWS))
    stroke_at = WIDE_TOP + STROKE_ROW * WIDE
    data[stroke_at:stroke_at + 8] = bytes(8)
    path = session.tmp / "wide.bin"
    path.write_bytes(data)
    app = session.start("--width", WIDE, "--offset", f"{WIDE_TOP:X}", path)
    window = session.find_window(r"Tessarin - wide\.bin")
    session.wait_width(window, SCREEN_WIDTH)
    session.wait_grid(window)
    session.focus(window)

    grid = xh.Grid(offset_width=58)  # a file of 64 KiB or more
    whole = (SCREEN_WIDTH - 18 - grid.offset_width) // (8 * grid.cell_pitch)
    max_pan = WIDE - whole

    def expect(what, pan, image=data):
        return session.wait_picture(window, f"{what}: the view panned {pan} bytes", lambda s: cells_problem(
            grid, s, rows_above_bar(s, xh.ROW_HEIGHT), range(pan, pan + whole), pan,
            lambda r, x: bit(image, WIDE_TOP + WIDE * r + x // 8, x % 8)))

    def right_of_last_byte(shot):
        """At the right edge, between the line after the last byte and the vertical
        scroll bar: the window's background, no cells."""
        left = grid.offset_width + whole * 8 * grid.cell_pitch + 1
        colours = shot.colours_in(left, 0, shot.width - BAR, rows_above_bar(shot, xh.ROW_HEIGHT) * xh.ROW_HEIGHT)
        if colours == {xh.WINDOW_RGB}:
            return None
        return f"client x {left} to {shot.width - BAR} shows {sorted(xh.rgb_name(c) for c in colours)}"

    stale = "the cells last drawn there stay right of the last byte"
    shot = expect("the left edge", 0)
    xh.check(rows_above_bar(shot, xh.ROW_HEIGHT) > STROKE_ROW, "too few rows in view")
    session.key("Right", "Right", "Right")
    expect("three Right", 3)
    # One Ctrl+Right more than the right edge needs: the pan stops there.
    presses = -(-(max_pan - 3) // whole) + 1
    session.xdotool("key", "--delay", "5", *["ctrl+Right"] * presses)
    problem = right_of_last_byte(expect("the right edge after Ctrl+Right", max_pan))
    xh.check(problem is None, f"{stale}: {problem}")
    session.key("ctrl+Left")
    expect("a screen back with Ctrl+Left", max_pan - whole)

    bar = ScrollBar(session, window, shot)
    bar.drag_to(0)
    expect("the thumb dragged to the left end", 0)

    # A stroke from picture cell 10 of the stroke row; Right twice under the held
    # button pans 16 cells, so the pointer, not moved on the screen, is over cell 26.
    edited = bytearray(data)
    start_x, end_x = 10, 30
    session.move(window, shot.client_top, *grid.cell_centre(0, start_x, STROKE_ROW))
    session.button("mousedown", 1)
    edited[stroke_at + 1] |= 0x20
    expect("the pressed cell set", 0, edited)
    session.key("Right", "Right")
    expect("two Right while the button is held", 2, edited)
    for x in range(start_x, end_x + 1):
        edited[stroke_at + x // 8] |= 0x80 >> (x % 8)
    cx, cy = grid.cell_centre(0, start_x, STROKE_ROW)
    session.move(window, shot.client_top, cx + 1, cy)
    session.move(window, shot.client_top, *grid.cell_centre(0, end_x - 16, STROKE_ROW))
    session.button("mouseup", 1)
    expect("the stroke joined across the pan", 2, edited)
    session.key("ctrl+s")
    xh.wait_until("Ctrl+S to write the stroke", lambda: None if path.read_bytes() == edited else
                  f"the stroke's row starts {path.read_bytes()[stroke_at:stroke_at + 8].hex(' ')}, "
                  f"want {edited[stroke_at:stroke_at + 8].hex(' ')}")

    bar.drag_to(SCREEN_WIDTH - 1)
    problem = right_of_last_byte(expect("the thumb dragged to the right end", max_pan, edited))
    xh.check(problem is None, f"{stale}: {problem}")
    session.quit(app, window)


def test(session):
    test_pbm(session)
    test_wide(session)


if __name__ == "__main__":
    xh.run(test, needs=("xclip",))
