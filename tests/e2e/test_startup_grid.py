"""Start-up: the file named on the command line is shown as a grid of bits, with
the right title, width, colours and labels; without a usable file the window
opens empty and quietly."""

import shutil
import time

import xharness as xh

GRID_ROWS = 20
FONT_BYTES = 384


def check_file_window(session):
    font = session.tmp / "font.bin"
    shutil.copyfile(xh.EXAMPLES / "font.bin", font)
    data = font.read_bytes()
    xh.check(len(data) == FONT_BYTES, f"examples/font.bin has {len(data)} bytes, expected {FONT_BYTES}")

    app = session.start(font)
    window = session.find_window(r"Tessarin - .*")
    session.wait_title(window, "Tessarin - font.bin")
    grid = xh.Grid(offset_width=30, cell_width=12, byte_width=1)
    xh.check(grid.client_width == 152, "layout arithmetic")
    session.wait_width(window, 152)

    shot = session.wait_picture(
        window, f"the first {GRID_ROWS} rows of font.bin",
        lambda s: grid.compare_column(s, 0, xh.file_rows(data, 0, GRID_ROWS), "rows 0-19"))
    xh.check(shot.width == 152, f"window is {shot.width} pixels wide, expected 152")

    # Every cell, sampled at its centre, is dark for a set bit and light for a clear one.
    for row in range(GRID_ROWS):
        for i in range(8):
            r, g, b = shot.px(*grid.cell_centre(0, i, row))
            lum = (r + g + b) / 3
            want_set = bool(data[row] & (0x80 >> i))
            xh.check(lum < 64 if want_set else lum > 192,
                     f"row {row} cell {i}: luminance {lum:.0f} at its centre, bit is {int(want_set)}")

    # The lines between the cells are the window colour, whole.
    right = grid.column_left(1)  # line at the right edge of the column
    for row in range(GRID_ROWS + 1):
        colours = shot.colours_in(grid.offset_width, row * 12, right + 1, row * 12 + 1)
        xh.check(colours == {xh.WINDOW_RGB},
                 f"line above row {row}: {sorted(map(xh.rgb_name, colours))}, expected the window colour")
    for k in range(9):
        x = grid.offset_width + k * 13
        colours = shot.colours_in(x, 1, x + 1, GRID_ROWS * 12)
        xh.check(colours == {xh.WINDOW_RGB},
                 f"line left of cell {k}: {sorted(map(xh.rgb_name, colours))}, expected the window colour")

    # The label column: tooltip background with dark address text, different on each row.
    labels = []
    for row in range(GRID_ROWS):
        top, bottom = row * 12 + 1, row * 12 + 12
        edge = shot.colours_in(0, top, 1, bottom)
        xh.check(edge == {xh.TOOLTIP_RGB},
                 f"label of row {row}: left edge {sorted(map(xh.rgb_name, edge))}, expected the tooltip colour")
        label = shot.image.crop((0, shot.client_top + top, grid.offset_width, shot.client_top + bottom))
        dark = sum(1 for p in label.getdata() if sum(p) < 3 * 100)
        xh.check(dark >= 5, f"label of row {row} has no text ({dark} dark pixels)")
        # Antialiased text blends the tooltip colour with black: blue stays at 220/255 of red.
        odd = {p for p in label.getdata() if p[0] != p[1] or abs(p[2] - p[0] * 220 / 255) > 3}
        xh.check(not odd, f"label of row {row} has colours other than the tooltip colour and its text: "
                          f"{sorted(map(xh.rgb_name, odd))[:5]}")
        labels.append(label.tobytes())
    xh.check(len(set(labels)) == GRID_ROWS, "rows 0-19 do not all have different address labels")

    app.check_running()
    session.quit(app, window)


def check_empty_window(session, args, what):
    app = session.start(*args)
    window = session.find_window(r"Tessarin.*")
    session.wait_title(window, "Tessarin - No File Loaded")
    # Watch the screen for a while: no error box or other window may come up.
    deadline = time.monotonic() + 1.5
    while time.monotonic() < deadline:
        windows = session.x.visible_toplevels()
        xh.check(windows == [(window, "Tessarin - No File Loaded")],
                 f"{what}: windows on the screen are {[(hex(w), n) for w, n in windows]}")
        app.check_running()
        time.sleep(0.1)
    shot = session.shot(window)
    xh.check(not shot.has_grid, f"{what}: a grid is shown")
    # Below the menu bar the client area is plain window colour (the scroll bar aside).
    colours = {c for _, c in shot.image.crop((0, 40, shot.width - 16, shot.height)).getcolors(1 << 16)}
    xh.check(colours == {xh.WINDOW_RGB}, f"{what}: client area shows {sorted(map(xh.rgb_name, colours))}")
    session.quit(app, window)


def check_name_like_a_qt_option(session):
    # Qt takes "-reverse" for one of its own options (right-to-left menus); to us it is
    # the first argument, and the window looks as it does for any other name.
    data = bytes([0x80, 0x01])
    shots = {}
    for name in ("plain.bin", "-reverse"):
        (session.tmp / name).write_bytes(data)
        app = session.start(name)
        window = session.find_window(r"Tessarin.*")
        session.wait_title(window, f"Tessarin - {name}")
        shots[name] = session.wait_grid(window).image
        session.quit(app, window)
    plain, reverse = shots["plain.bin"], shots["-reverse"]
    xh.check(plain.size == reverse.size, f"window of {reverse.size} for -reverse, {plain.size} otherwise")
    differ = [(x, y) for y in range(plain.height) for x in range(plain.width)
              if plain.getpixel((x, y)) != reverse.getpixel((x, y))]
    xh.check(not differ, f"the window for -reverse differs at {len(differ)} pixels, first {differ[:5]}")


def test(session):
    check_file_window(session)
    check_name_like_a_qt_option(session)
    check_empty_window(session, [], "no argument")
    check_empty_window(session, [session.tmp / "missing.bin"], "missing file")
    check_empty_window(session, [session.tmp], "a folder")


if __name__ == "__main__":
    xh.run(test)
