"""Finding a picture hidden in random bytes, end to end.

256 KiB of seeded random bytes with a 1-bit picture 24 bytes (192 pixels) wide and
200 rows high at 0x20000. F2 shows the file map: once it is drawn, a click at half the
strip's height brings the picture's start to the top row (within a pixel row of the
strip), the map marks the picture's slice apart from the random bytes around it and
the bar that marks the rows in view moves there. Then Goto 20000 and Shift+Ctrl+K,
Enter: the first width guessed is taken and every cell in view is the picture's pixel.
"""

import random

import xharness as xh
from test_picture_width import cells_problem, rows_above_bar

SCREEN_WIDTH = 1280  # the harness's Xvfb screen
BAR = 16             # scroll bars' thickness
MAP_WIDTH = 48
SIZE = 256 << 10
AT = 0x20000
ACROSS, HEIGHT = 24, 200
DENSE_RGB = (0x9A, 0x3A, 0x3A)  # the map's colour for random bytes
READ_ROWS = 24                  # rows of the single column compared after Goto


def hidden_picture():
    """Filled shapes, a ring, thick strokes and each row's number in the last byte:
    texture the guess can find, and no two rows alike. Returns the packed rows (set
    bit for a drawn pixel, leftmost bit 7) and the pixels."""
    from PIL import ImageDraw

    image = xh.Image.new("1", (8 * ACROSS, HEIGHT), 0)
    draw = ImageDraw.Draw(image)
    draw.rectangle((0, 0, 37, 3), fill=1)  # the top rows not blank: the column read tells places apart
    draw.rectangle((6, 8, 60, 70), fill=1)
    draw.rectangle((20, 22, 40, 50), fill=0)
    draw.ellipse((80, 10, 170, 100), fill=1)
    draw.ellipse((105, 35, 145, 75), fill=0)
    draw.line((0, 199, 180, 110), fill=1, width=7)
    draw.line((10, 120, 90, 190), fill=1, width=5)
    draw.line((100, 190, 180, 130), fill=1, width=3)
    draw.rectangle((120, 150, 175, 185), fill=1)
    draw.ellipse((30, 140, 70, 180), fill=1)
    for y in range(HEIGHT):
        for i in range(8):
            image.putpixel((8 * (ACROSS - 1) + i, y), (y >> (7 - i)) & 1)
    packed = image.tobytes()
    xh.check(len(packed) == ACROSS * HEIGHT, f"the picture packs into {len(packed)} bytes")
    pixels = [[image.getpixel((x, y)) for x in range(8 * ACROSS)] for y in range(HEIGHT)]
    return packed, pixels


def test(session):
    rng = random.Random(0x20000)
    data = bytearray(rng.randrange(256) for _ in range(SIZE))
    packed, pixels = hidden_picture()
    data[AT:AT + len(packed)] = packed
    path = session.tmp / "hidden.bin"
    path.write_bytes(data)
    app = session.start(path)
    window = session.find_window(r"Tessarin - hidden\.bin")
    session.wait_grid(window)
    session.focus(window)

    column = xh.Grid(offset_width=58)  # a file of 64 KiB or more
    session.key("F2")
    session.wait_width(window, column.client_width + MAP_WIDTH)
    left = column.client_width + MAP_WIDTH - BAR - MAP_WIDTH  # client x of the strip
    past_bar = left + 4                                        # right of the in-view bar

    def map_drawn(shot):
        # Every pixel row one colour across the strip (right of the bar), none the
        # window's: the slices are in.
        for y in range(shot.client_height):
            colours = shot.colours_in(past_bar, y, left + MAP_WIDTH, y + 1)
            if colours == {xh.WINDOW_RGB}:
                return f"pixel row {y} of the strip is still the window colour"
            if len(colours) != 1:
                return f"pixel row {y} of the strip shows {sorted(xh.rgb_name(c) for c in colours)}"
        return None

    shot = session.wait_picture(window, "the file map", map_drawn, timeout=30)
    height = shot.client_height
    half = height // 2
    marker = shot.px(left, 0)  # the in-view bar: the view is at the file's start
    xh.check(marker != shot.px(past_bar, 0),
             f"no in-view bar at the strip's top: {xh.rgb_name(marker)} at both x {left} and {past_bar}")
    xh.check(shot.px(past_bar, 5) == DENSE_RGB,
             f"the random bytes at the file's start show {xh.rgb_name(shot.px(past_bar, 5))} on the map, "
             f"want {xh.rgb_name(DENSE_RGB)}")
    xh.check(shot.px(past_bar, half) != DENSE_RGB,
             f"the picture's slice at pixel row {half} looks like the random bytes around it")

    session.move(window, shot.client_top, left + MAP_WIDTH // 2, half)
    session.button("click", 1)
    slack = SIZE // height + 1  # bytes a pixel row of the strip stands for
    found = {}

    def top_row(shot):
        """Where the rows of the single column are in the file, looked for within a
        few pixel rows of the strip around the picture."""
        # Every whole row: the picture's first rows are mostly blank.
        shown = column.read_column(shot, 0, shot.client_height // xh.ROW_HEIGHT)
        if isinstance(shown, str):
            return shown
        starts = [a for a in range(AT - 4 * slack, AT + 4 * slack) if data[a:a + len(shown)] == bytes(shown)]
        if len(starts) != 1:
            return f"the column shows {bytes(shown).hex(' ')}, at {[hex(a) for a in starts]} near {AT:#x}"
        found["top"] = starts[0]
        return None if abs(starts[0] - AT) <= slack else f"the top row is {starts[0]:#x}"

    shot = session.wait_picture(window, f"a click at half the map's height to show about {AT:#x}", top_row)
    xh.check(shot.px(left, half) == marker and shot.px(left, 0) != marker,
             f"after the click the strip's left edge shows {xh.rgb_name(shot.px(left, half))} at pixel row "
             f"{half} and {xh.rgb_name(shot.px(left, 0))} at the top; the in-view bar is {xh.rgb_name(marker)}")

    session.answer_box(window, "ctrl+g", "Goto", f"{AT:x}")
    session.wait_picture(window, f"Goto to show {AT:#x} on top",
                         lambda s: column.compare_column(s, 0, data[AT:AT + READ_ROWS], "column 0"))

    # The guess's box of radio buttons, the likeliest width chosen: Enter takes it.
    session.key("ctrl+shift+k")
    box = session.find_window("Guess width", exclude=(window,))
    session.focus(box)
    session.key("Return")
    xh.wait_until("the Guess width box to close",
                  lambda: None if all(w != box for w, _ in session.x.visible_toplevels()) else "still open")
    session.focus(window)

    # 192 cells across: wider than the screen, so the window takes its width.
    session.wait_width(window, SCREEN_WIDTH)
    picture = xh.Grid(offset_width=58)
    in_view = (SCREEN_WIDTH - 18 - MAP_WIDTH - picture.offset_width) // (8 * picture.cell_pitch)
    xh.check(in_view > 4, f"{in_view} bytes of the picture in view")

    def picture_cells(shot):
        rows = min(HEIGHT, rows_above_bar(shot, xh.ROW_HEIGHT))
        if rows < 20:
            return f"{rows} rows in view"
        return cells_problem(picture, shot, rows, range(in_view), 0, lambda r, x: pixels[r][x])

    session.wait_picture(window, f"the picture {ACROSS} bytes across from {AT:#x}", picture_cells)
    session.quit(app, window)


if __name__ == "__main__":
    xh.run(test)
