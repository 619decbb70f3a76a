"""Two bit planes in colour, end to end: a 2-bit-a-pixel tile stored as a NES stores
it (eight bytes of plane 0, then eight of plane 1), opened with --format planes2 and
a GIMP palette of four colours. The two plane columns start on the same offset; Tab
and Goto put plane 1 eight bytes on, and every cell of the tile read back from the
screen, its colour mapped to the palette's index, is the pixel value the test works
out from the bytes. Colour 3 chosen with the key 3 and painted with a left click on a
pixel of value 0 sets that pixel's bit in both planes' bytes of the saved file, and
nothing else. An unknown format name ends the program with status 2 and one line on
stderr."""

import random
import subprocess

import xharness as xh

# Pixel values of the tile, left to right: all four values, and no mirror, flip or
# swap of the planes (1 <-> 2) gives the same picture.
TILE = [
    "30000001",
    "33000012",
    "03300122",
    "00331220",
    "00012300",
    "00122330",
    "01220033",
    "12200003",
]
# Distinct from each other and from the window's own colours (background, lines,
# labels, the current column's red frame).
PALETTE = [(32, 96, 200), (250, 200, 40), (40, 170, 70), (150, 30, 120)]
PAINTED = (4, 6)  # (x, y) of a pixel of value 0 in the tile
TAIL = 240        # random bytes after the tile


def shown_values(grid, shot):
    """The palette index of each cell of the top 8 x 8, or a string saying which cell
    shows something else than one palette colour."""
    values = []
    for y in range(8):
        row = []
        for x in range(8):
            colours = shot.colours_in(*grid.cell_rect(x, y))
            if len(colours) != 1 or next(iter(colours)) not in PALETTE:
                return f"cell ({x}, {y}) shows {sorted(xh.rgb_name(c) for c in colours)}"
            row.append(PALETTE.index(next(iter(colours))))
        values.append(row)
    return values


def expect_tile(session, window, grid, what, expected):
    def probe(shot):
        got = shown_values(grid, shot)
        if isinstance(got, str):
            return got
        if got == expected:
            return None
        return f"the screen shows\n{xh.values_text(got)}\nexpected\n{xh.values_text(expected)}"

    session.wait_picture(window, what, probe)


def unknown_format(session, path):
    result = subprocess.run([session.binary, "--format", "planes9", path], env=session.env, cwd=session.tmp,
                            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=xh.DEFAULT_TIMEOUT)
    lines = result.stderr.splitlines()
    xh.check(result.returncode == 2 and len(lines) == 1 and "planes9" in lines[0] and not result.stdout,
             f"--format planes9 ended with status {result.returncode}, stdout {result.stdout!r}, "
             f"stderr {result.stderr!r}; want status 2 and one line on stderr naming it")


def test(session):
    rng = random.Random(2)
    data = bytearray(xh.planar_tile_bytes(TILE) + bytes(rng.randrange(256) for _ in range(TAIL)))
    xh.check(xh.planar_tile_values(data, 0, 8) == [[int(d) for d in row] for row in TILE], "the tile's bytes are not planar")
    path = session.tmp / "tile.chr"
    path.write_bytes(data)
    palette = session.tmp / "tile.gpl"
    xh.write_gpl(palette, PALETTE)

    unknown_format(session, path)

    app = session.start("--format", "planes2", "--palette", palette, path)
    window = session.find_window(r"Tessarin - tile\.chr")
    session.wait_grid(window)
    session.focus(window)
    grid = xh.Grid()  # both planes make one picture one byte across

    # Both planes from address 0: each pixel 0 or 3, as plane 0's bit.
    expect_tile(session, window, grid, "both plane columns at address 0", xh.planar_tile_values(data, 0, 0))
    session.key("Tab")
    session.answer_box(window, "ctrl+g", "Goto", "8")
    expect_tile(session, window, grid, "plane 1 eight bytes on: the tile", xh.planar_tile_values(data, 0, 8))

    x, y = PAINTED
    xh.check(TILE[y][x] == "0", "the painted pixel must hold 0")
    session.key("3")
    session.move(window, session.last_shot.client_top, *grid.cell_centre(0, x, y))
    session.button("click", 1)
    edited = bytearray(data)
    edited[y] |= 0x80 >> x
    edited[8 + y] |= 0x80 >> x
    painted = xh.planar_tile_values(edited, 0, 8)
    xh.check(painted[y][x] == 3, "the edit gives the pixel the value 3")
    expect_tile(session, window, grid, "the pixel painted in colour 3", painted)

    session.key("ctrl+s")
    xh.wait_file_bytes("Ctrl+S to write the painted pixel", path, edited)
    session.quit(app, window)


if __name__ == "__main__":
    xh.run(test)
