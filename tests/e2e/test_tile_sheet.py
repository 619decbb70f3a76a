"""A sheet of NES tiles, end to end: --format nes --tiles 8x8,4 with a GIMP palette of
four colours shows tiles 0 to 3 on the first row of tiles and 4 to 7 on the second.
Every cell of those eight tiles, read back from the screen and mapped to the
palette's index, is the pixel value the test works out from the file's bytes (16 a
tile: plane 0's eight row bytes, then plane 1's). The grid line between two tiles is
drawn in the desktop's mid shade, a line within a tile in the window colour. Colour 3
painted on a pixel of tile 5 that holds 0 and saved with Ctrl+S sets that pixel's bit
in tile 5's plane-0 byte and its plane-1 byte, and nothing else. A format name that is
none of the program's, or tiles whose width is not a multiple of 8, end the program
with status 2 and one line on stderr."""

import random
import subprocess

import xharness as xh

# Pixel values of the first tiles, built by hand: each uses all four values, and no
# mirror, turn or swap of the planes (1 <-> 2) of one gives itself or another.
TILES = [
    ["30000001",
     "33000012",
     "03300122",
     "00331220",
     "00012300",
     "00122330",
     "01220033",
     "12200003"],
    ["00001111",
     "00011222",
     "00112333",
     "01123000",
     "11230001",
     "12300012",
     "23000123",
     "30001230"],
    ["22222220",
     "21111120",
     "21333120",
     "21300120",
     "21300020",
     "21111020",
     "20000000",
     "33333333"],
]
TILE_COUNT = 32   # the hand-built tiles, then random bytes up to this many tiles
ACROSS = 4        # tiles a row of the sheet, from --tiles 8x8,4
SHOWN = 8         # tiles read back: two rows of the sheet
PAINTED_TILE = 5  # on the second row of the sheet, second from the left
# Distinct from each other and from the window's own colours (background, lines,
# tile edges, labels, the current column's red frame).
PALETTE = [(32, 96, 200), (250, 200, 40), (40, 170, 70), (150, 30, 120)]


def tile_values(data, t):
    """Tile t's 8 x 8 pixel values worked out from the file's bytes."""
    return xh.planar_tile_values(data, 16 * t, 16 * t + 8)


def look_alikes(values):
    """The tile turned, mirrored and with its planes swapped: all but itself."""
    turns, square = [], values
    for _ in range(4):
        turns += [square, [row[::-1] for row in square]]
        square = [list(row) for row in zip(*square[::-1])]
    swapped = [[[{1: 2, 2: 1}.get(v, v) for v in row] for row in shape] for shape in turns]
    return turns[1:] + swapped


def tile_origin(t):
    """The sheet's cell column and row of tile t's top-left pixel."""
    return 8 * (t % ACROSS), 8 * (t // ACROSS)


def shown_tiles(grid, shot):
    """The palette index of each cell of tiles 0 .. SHOWN - 1, or a string saying which
    cell shows something else than one palette colour."""
    tiles = []
    for t in range(SHOWN):
        left, top = tile_origin(t)
        values = []
        for y in range(8):
            row = []
            for x in range(8):
                colours = shot.colours_in(*grid.cell_rect(left + x, top + y))
                if len(colours) != 1 or next(iter(colours)) not in PALETTE:
                    return f"tile {t} pixel ({x}, {y}) shows {sorted(xh.rgb_name(c) for c in colours)}"
                row.append(PALETTE.index(next(iter(colours))))
            values.append(row)
        tiles.append(values)
    return tiles


def expect_tiles(session, window, grid, what, data):
    expected = [tile_values(data, t) for t in range(SHOWN)]

    def probe(shot):
        got = shown_tiles(grid, shot)
        if isinstance(got, str):
            return got
        wrong = [t for t in range(SHOWN) if got[t] != expected[t]]
        if not wrong:
            return None
        t = wrong[0]
        return f"tiles {wrong} differ; tile {t} shows\n{xh.values_text(got[t])}\nexpected\n{xh.values_text(expected[t])}"

    return session.wait_picture(window, what, probe)


def line_samples(grid):
    """Points on grid lines and the colour each must have: the lines between tiles in
    the mid shade, the lines between pixels of one tile in the window colour."""
    between_columns = grid.cell_rect(8, 2)  # tile 1's pixel (0, 2)
    within_row = grid.cell_rect(4, 2)       # tile 0's pixel (4, 2)
    between_rows = grid.cell_rect(3, 8)     # tile 4's pixel (3, 0)
    within_column = grid.cell_rect(3, 4)    # tile 0's pixel (3, 4)
    return [
        ("the line between tiles 0 and 1", (between_columns[0] - 1, between_columns[1] + 5), xh.MID_RGB),
        ("the line between tile 0's pixel columns 3 and 4", (within_row[0] - 1, within_row[1] + 5), xh.WINDOW_RGB),
        ("the line between tiles 0 and 4", (between_rows[0] + 6, between_rows[1] - 1), xh.MID_RGB),
        ("the line between tile 0's pixel rows 3 and 4", (within_column[0] + 6, within_column[1] - 1), xh.WINDOW_RGB),
    ]


def check_lines(shot, grid):
    wrong = [f"{what} at {point} is {xh.rgb_name(shot.px(*point))}, expected {xh.rgb_name(colour)}"
             for what, point, colour in line_samples(grid) if shot.px(*point) != colour]
    xh.check(not wrong, "; ".join(wrong))


# Options the program must refuse before it opens a window.
REFUSED = [
    (["--format", "nes8"], "nes8"),             # no such format, nor a format file's name
    (["--tiles", "12x8"], "12x8"),              # widths go in steps of 8
]


def refused(session, path):
    for args, named in REFUSED:
        result = subprocess.run([session.binary, *args, path], env=session.env, cwd=session.tmp,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=xh.DEFAULT_TIMEOUT)
        lines = result.stderr.splitlines()
        xh.check(result.returncode == 2 and len(lines) == 1 and named in lines[0] and not result.stdout,
                 f"{' '.join(args)} ended with status {result.returncode}, stdout {result.stdout!r}, "
                 f"stderr {result.stderr!r}; want status 2 and one line on stderr naming {named}")


def test(session):
    rng = random.Random(5)
    data = bytearray(b"".join(xh.planar_tile_bytes(rows) for rows in TILES))
    data += bytes(rng.randrange(256) for _ in range(16 * TILE_COUNT - len(data)))
    hand_built = [[[int(d) for d in row] for row in rows] for rows in TILES]
    for t, values in enumerate(hand_built):
        xh.check(tile_values(data, t) == values, f"tile {t}'s bytes are not NES planes")
        xh.check(set(sum(values, [])) == {0, 1, 2, 3}, f"tile {t} lacks a value")
        copies = [v for u, v in enumerate(hand_built) if u != t]
        xh.check(values not in copies and not any(v in hand_built for v in look_alikes(values)),
                 f"tile {t} is a copy of another, or a mirror, turn or plane swap of itself or another")
    path = session.tmp / "tiles.chr"
    path.write_bytes(data)
    palette = session.tmp / "tile.gpl"
    xh.write_gpl(palette, PALETTE)

    refused(session, path)

    app = session.start("--format", "nes", "--tiles", "8x8,4", "--palette", palette, path)
    window = session.find_window(r"Tessarin - tiles\.chr")
    session.wait_grid(window)
    session.focus(window)
    grid = xh.Grid()  # a file under 64 KiB: the narrow label column

    shot = expect_tiles(session, window, grid, "tiles 0 to 7 on two rows of the sheet", data)
    check_lines(shot, grid)

    # A pixel of tile 5 that holds 0, away from the tile's edges.
    values = tile_values(data, PAINTED_TILE)
    x, y = next((x, y) for y in range(1, 7) for x in range(1, 7) if values[y][x] == 0)
    session.key("3")
    left, top = tile_origin(PAINTED_TILE)
    session.move(window, session.last_shot.client_top, *grid.cell_centre(0, left + x, top + y))
    session.button("click", 1)
    edited = bytearray(data)
    plane0, plane1 = 16 * PAINTED_TILE + y, 16 * PAINTED_TILE + 8 + y
    edited[plane0] |= 0x80 >> x
    edited[plane1] |= 0x80 >> x
    xh.check([a for a in range(len(data)) if data[a] != edited[a]] == [plane0, plane1]
             and tile_values(edited, PAINTED_TILE)[y][x] == 3, "the edit must set the pixel's bit in both planes")
    expect_tiles(session, window, grid, f"tile 5's pixel ({x}, {y}) painted in colour 3", edited)

    session.key("ctrl+s")
    xh.wait_file_bytes("Ctrl+S to write the painted pixel", path, edited)
    session.quit(app, window)


if __name__ == "__main__":
    xh.run(test)
