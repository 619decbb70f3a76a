#!/usr/bin/python3
"""Generate the example files that ship with Tessarin.

Writes, next to this script:

  font.bin        8x8 bitmap font: digits 0-9, letters A-Z, a few symbols
  sprites.bin     a walking robot (4 frames, 8x16) and a rocket (2 frames, 16x16)
  playfield.a26   a 40x48 picture laid out in Atari 2600 playfield register order

Run with --preview to print each file the way Tessarin shows it, one byte per
row, '#' for a set bit and '.' for a clear one.

Standard library only; the output is the same on every run.
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# ---------------------------------------------------------------------------
# Font: 8 bytes per glyph, one byte per pixel row, bit 7 = leftmost pixel.
# Stored in this order: 0-9, A-Z, then the symbols in SYMBOLS.
# ---------------------------------------------------------------------------

GLYPHS = {
    "0": """
..####..
.##..##.
.##.###.
.######.
.###.##.
.##..##.
..####..
........""",
    "1": """
...##...
..###...
.####...
...##...
...##...
...##...
.######.
........""",
    "2": """
..####..
.##..##.
.....##.
....##..
...##...
..##....
.######.
........""",
    "3": """
..####..
.##..##.
.....##.
...###..
.....##.
.##..##.
..####..
........""",
    "4": """
....###.
...####.
..##.##.
.##..##.
.######.
.....##.
.....##.
........""",
    "5": """
.######.
.##.....
.#####..
.....##.
.....##.
.##..##.
..####..
........""",
    "6": """
...###..
..##....
.##.....
.#####..
.##..##.
.##..##.
..####..
........""",
    "7": """
.######.
.....##.
....##..
...##...
..##....
..##....
..##....
........""",
    "8": """
..####..
.##..##.
.##..##.
..####..
.##..##.
.##..##.
..####..
........""",
    "9": """
..####..
.##..##.
.##..##.
..#####.
.....##.
....##..
..###...
........""",
    "A": """
...##...
..####..
.##..##.
.##..##.
.######.
.##..##.
.##..##.
........""",
    "B": """
.#####..
.##..##.
.##..##.
.#####..
.##..##.
.##..##.
.#####..
........""",
    "C": """
..####..
.##..##.
.##.....
.##.....
.##.....
.##..##.
..####..
........""",
    "D": """
.####...
.##.##..
.##..##.
.##..##.
.##..##.
.##.##..
.####...
........""",
    "E": """
.######.
.##.....
.##.....
.#####..
.##.....
.##.....
.######.
........""",
    "F": """
.######.
.##.....
.##.....
.#####..
.##.....
.##.....
.##.....
........""",
    "G": """
..####..
.##..##.
.##.....
.##.###.
.##..##.
.##..##.
..#####.
........""",
    "H": """
.##..##.
.##..##.
.##..##.
.######.
.##..##.
.##..##.
.##..##.
........""",
    "I": """
..####..
...##...
...##...
...##...
...##...
...##...
..####..
........""",
    "J": """
...####.
....##..
....##..
....##..
....##..
.##.##..
..###...
........""",
    "K": """
.##..##.
.##.##..
.####...
.###....
.####...
.##.##..
.##..##.
........""",
    "L": """
.##.....
.##.....
.##.....
.##.....
.##.....
.##.....
.######.
........""",
    "M": """
##...##.
###.###.
#######.
##.#.##.
##...##.
##...##.
##...##.
........""",
    "N": """
.##..##.
.###.##.
.######.
.######.
.##.###.
.##..##.
.##..##.
........""",
    "O": """
..####..
.##..##.
.##..##.
.##..##.
.##..##.
.##..##.
..####..
........""",
    "P": """
.#####..
.##..##.
.##..##.
.#####..
.##.....
.##.....
.##.....
........""",
    "Q": """
..####..
.##..##.
.##..##.
.##..##.
.##..##.
..####..
....###.
........""",
    "R": """
.#####..
.##..##.
.##..##.
.#####..
.####...
.##.##..
.##..##.
........""",
    "S": """
..####..
.##..##.
.##.....
..####..
.....##.
.##..##.
..####..
........""",
    "T": """
.######.
...##...
...##...
...##...
...##...
...##...
...##...
........""",
    "U": """
.##..##.
.##..##.
.##..##.
.##..##.
.##..##.
.##..##.
..####..
........""",
    "V": """
.##..##.
.##..##.
.##..##.
.##..##.
.##..##.
..####..
...##...
........""",
    "W": """
##...##.
##...##.
##...##.
##.#.##.
#######.
###.###.
##...##.
........""",
    "X": """
.##..##.
.##..##.
..####..
...##...
..####..
.##..##.
.##..##.
........""",
    "Y": """
.##..##.
.##..##.
.##..##.
..####..
...##...
...##...
...##...
........""",
    "Z": """
.######.
.....##.
....##..
...##...
..##....
.##.....
.######.
........""",
    " ": """
........
........
........
........
........
........
........
........""",
    ".": """
........
........
........
........
........
...##...
...##...
........""",
    ",": """
........
........
........
........
........
...##...
...##...
..##....""",
    "!": """
...##...
...##...
...##...
...##...
...##...
........
...##...
........""",
    "?": """
..####..
.##..##.
.....##.
....##..
...##...
........
...##...
........""",
    "-": """
........
........
........
.######.
........
........
........
........""",
    ":": """
........
...##...
...##...
........
...##...
...##...
........
........""",
    "/": """
......##
.....##.
....##..
...##...
..##....
.##.....
##......
........""",
    "+": """
........
...##...
...##...
.######.
...##...
...##...
........
........""",
    "=": """
........
........
.######.
........
.######.
........
........
........""",
    "*": """
........
.##..##.
..####..
########
..####..
.##..##.
........
........""",
    "#": """
.##..##.
.##..##.
########
.##..##.
########
.##..##.
.##..##.
........""",
}

DIGITS = "0123456789"
LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
SYMBOLS = " .,!?-:/+=*#"
FONT_ORDER = DIGITS + LETTERS + SYMBOLS


def rows_to_bytes(art, width=8):
    """Turn '#'/'.' text rows into integers, leftmost character = highest bit."""
    rows = [line for line in art.strip("\n").split("\n")]
    out = []
    for line in rows:
        if len(line) != width:
            raise ValueError("row %r is not %d pixels wide" % (line, width))
        value = 0
        for ch in line:
            if ch not in "#.":
                raise ValueError("bad pixel %r in row %r" % (ch, line))
            value = (value << 1) | (ch == "#")
        out.append(value)
    return out


def font_offset(ch):
    return 8 * FONT_ORDER.index(ch)


def make_font():
    data = bytearray()
    for ch in FONT_ORDER:
        rows = rows_to_bytes(GLYPHS[ch])
        if len(rows) != 8:
            raise ValueError("glyph %r has %d rows" % (ch, len(rows)))
        data.extend(rows)
    return bytes(data)


# ---------------------------------------------------------------------------
# Sprites.
#   0x00-0x3F  robot, 4 frames of 16 rows, 8 pixels wide, frame after frame
#   0x40-0x7F  rocket, 2 frames of 16x16; each frame is 16 bytes of left
#              halves followed by 16 bytes of right halves
# ---------------------------------------------------------------------------

ROBOT_HEAD = """
...##...
....#...
.######.
.#.##.#.
.######.
.##..##.
.######.
"""

ROBOT_HEAD_BLINK = """
...##...
....#...
.######.
.######.
.######.
.##..##.
.######.
"""

# Standing, both arms down, both feet on the ground.
ROBOT_BODY_STAND = """
...##...
########
#.####.#
#.#..#.#
#.####.#
..####..
..#..#..
..#..#..
.##..##.
"""

# Right arm (screen right) raised, left foot lifted.
ROBOT_BODY_STEP_A = """
...##..#
########
#.####..
#.#..#..
#.####..
..####..
..#..#..
.##..#..
.....##.
"""

# Left arm (screen left) raised, right foot lifted.
ROBOT_BODY_STEP_B = """
#..##...
########
..####.#
..#..#.#
..####.#
..####..
..#..#..
..#..##.
.##.....
"""

ROBOT_FRAMES = [
    (ROBOT_HEAD, ROBOT_BODY_STAND),
    (ROBOT_HEAD, ROBOT_BODY_STEP_A),
    (ROBOT_HEAD_BLINK, ROBOT_BODY_STAND),
    (ROBOT_HEAD, ROBOT_BODY_STEP_B),
]

ROCKET_BODY = """
.......##.......
......####......
.....######.....
.....##..##.....
.....#....#.....
.....##..##.....
.....######.....
.....######.....
....########....
...##.####.##...
..##..####..##..
.##...####...##.
.####.####.####.
......####......
"""

ROCKET_FLAMES = [
    """
......#..#......
.......##.......
""",
    """
......####......
.....#.##.#.....
""",
]

ROBOT_OFFSET = 0x00
ROBOT_FRAME_BYTES = 16
ROCKET_OFFSET = 0x40
ROCKET_FRAME_BYTES = 32


def make_sprites():
    data = bytearray()
    for head, body in ROBOT_FRAMES:
        rows = rows_to_bytes(head.strip("\n") + "\n" + body.strip("\n"))
        if len(rows) != 16:
            raise ValueError("robot frame has %d rows" % len(rows))
        data.extend(rows)
    assert len(data) == ROCKET_OFFSET
    for flame in ROCKET_FLAMES:
        art = (ROCKET_BODY.strip("\n") + "\n" + flame.strip("\n"))
        rows = rows_to_bytes(art, width=16)
        if len(rows) != 16:
            raise ValueError("rocket frame has %d rows" % len(rows))
        data.extend(r >> 8 for r in rows)    # left halves
        data.extend(r & 0xFF for r in rows)  # right halves
    return bytes(data)


# ---------------------------------------------------------------------------
# Playfield: 40 pixels x PF_ROWS lines.  Six blocks of PF_ROWS bytes:
# PF0 left, PF1 left, PF2 left, PF0 right, PF1 right, PF2 right.
# A 40-pixel line is PF0 bits 4..7, PF1 bits 7..0, PF2 bits 0..7, then the
# same again for the right half.
# ---------------------------------------------------------------------------

PF_ROWS = 48

# 4x7 letters, five pixels per letter including the gap: TESSARIN = 40 pixels.
PF_LETTERS = {
    "T": ["####", ".##.", ".##.", ".##.", ".##.", ".##.", ".##."],
    "E": ["####", "#...", "#...", "###.", "#...", "#...", "####"],
    "S": [".###", "#...", "#...", ".##.", "...#", "...#", "###."],
    "A": [".##.", "#..#", "#..#", "####", "#..#", "#..#", "#..#"],
    "R": ["###.", "#..#", "#..#", "###.", "#.#.", "#..#", "#..#"],
    "I": ["####", ".##.", ".##.", ".##.", ".##.", ".##.", "####"],
    "N": ["#..#", "##.#", "##.#", "#.##", "#.##", "#..#", "#..#"],
}

PF_WORD = "TESSARIN"


def playfield_picture():
    """The picture as PF_ROWS strings of 40 '#'/'.' characters."""
    width = 40
    pic = [["."] * width for _ in range(PF_ROWS)]

    # Title: each letter row drawn twice (7 rows -> 14 lines), lines 2..15.
    top = 2
    for i, ch in enumerate(PF_WORD):
        for ry, line in enumerate(PF_LETTERS[ch]):
            for rx, px in enumerate(line):
                if px == "#":
                    x = 5 * i + rx
                    for dy in (0, 1):
                        pic[top + 2 * ry + dy][x] = "#"

    # Landscape below the title: a sun, two mountains, and the ground.
    base = 18  # first landscape line
    for y in range(base, PF_ROWS):
        ly = y - base  # 0..29
        for x in range(width):
            on = False
            # Sun, upper right.
            dx, dy = x - 32, ly - 5
            if dx * dx + dy * dy <= 13:
                on = True
            # Sun rays: a few single pixels around the disc.
            if (dx, dy) in ((0, -5), (0, 5), (-6, 0), (6, 0),
                            (-4, -4), (4, -4), (-4, 4), (4, 4)):
                on = True
            # Big mountain peaking at x=11, smaller one at x=25.
            if ly >= 7 + abs(x - 11):
                on = True
            if ly >= 13 + abs(x - 25):
                on = True
            # Ground.
            if ly >= 27:
                on = True
            if on:
                pic[y][x] = "#"
    return ["".join(r) for r in pic]


def bits_of(line, positions):
    """Pack pixels of `line` into a byte: positions[i] is the bit for pixel i."""
    value = 0
    for i, bit in enumerate(positions):
        if line[i] == "#":
            value |= 1 << bit
    return value


PF0_BITS = [4, 5, 6, 7]
PF1_BITS = [7, 6, 5, 4, 3, 2, 1, 0]
PF2_BITS = [0, 1, 2, 3, 4, 5, 6, 7]


def make_playfield():
    pic = playfield_picture()
    blocks = [bytearray() for _ in range(6)]
    for line in pic:
        assert len(line) == 40
        for half in (0, 1):
            h = line[20 * half:20 * half + 20]
            blocks[3 * half + 0].append(bits_of(h[0:4], PF0_BITS))
            blocks[3 * half + 1].append(bits_of(h[4:12], PF1_BITS))
            blocks[3 * half + 2].append(bits_of(h[12:20], PF2_BITS))
    return b"".join(bytes(b) for b in blocks)


def playfield_lines(data, rows=PF_ROWS):
    """Rebuild the 40-pixel screen lines from the register blocks."""
    def pick(value, positions):
        return "".join("#" if value >> b & 1 else "." for b in positions)

    lines = []
    for y in range(rows):
        halves = []
        for half in (0, 1):
            pf0 = data[(3 * half + 0) * rows + y]
            pf1 = data[(3 * half + 1) * rows + y]
            pf2 = data[(3 * half + 2) * rows + y]
            halves.append(pick(pf0, PF0_BITS) + pick(pf1, PF1_BITS)
                         + pick(pf2, PF2_BITS))
        lines.append("".join(halves))
    return lines


# ---------------------------------------------------------------------------
# Preview: render byte columns the way the grid shows them.
# ---------------------------------------------------------------------------

def byte_cells(value, lsb_left=False):
    order = range(8) if lsb_left else range(7, -1, -1)
    return "".join("#" if value >> b & 1 else "." for b in order)


def render_columns(data, offsets, rows, lsb_left=None, sep=" "):
    """One line per grid row; column c starts at offsets[c]."""
    if lsb_left is None:
        lsb_left = [False] * len(offsets)
    out = []
    for r in range(rows):
        cells = []
        for c, off in enumerate(offsets):
            i = off + r
            if 0 <= i < len(data):
                cells.append(byte_cells(data[i], lsb_left[c]))
            else:
                cells.append(" " * 8)
        out.append(sep.join(cells).rstrip())
    return out


def preview(font, sprites, playfield):
    p = print
    p("=== font.bin (%d bytes, %d glyphs) ===" % (len(font), len(FONT_ORDER)))
    p("Byte width 6, column c at offset 8*(first glyph of the line + c):")
    for start in range(0, len(FONT_ORDER), 6):
        chars = FONT_ORDER[start:start + 6]
        offs = [8 * (start + k) for k in range(len(chars))]
        p("   " + " ".join(("%r @%X" % (ch, o)).ljust(8) for ch, o in zip(chars, offs)))
        for line in render_columns(font, offs, 8):
            p("   " + line)
    word = "PIXELS"
    offs = [font_offset(ch) for ch in word]
    p("The word %s, columns at %s:" % (word, " ".join("%X" % o for o in offs)))
    for line in render_columns(font, offs, 8, sep=""):
        p("   " + line)

    p()
    p("=== sprites.bin (%d bytes) ===" % len(sprites))
    offs = [ROBOT_OFFSET + ROBOT_FRAME_BYTES * f for f in range(4)]
    p("Robot, byte width 4, columns at %s:" % " ".join("%X" % o for o in offs))
    for line in render_columns(sprites, offs, 16):
        p("   " + line)
    offs = [ROCKET_OFFSET + 16 * k for k in range(4)]
    p("Rocket, byte width 4, columns at %s (frame 0 | frame 1):"
      % " ".join("%X" % o for o in offs))
    for line in render_columns(sprites, offs, 16):
        cells = line.split(" ")
        p("   " + cells[0] + cells[1] + "   " + cells[2] + cells[3])

    p()
    p("=== playfield.a26 (%d bytes) ===" % len(playfield))
    p("Screen lines rebuilt from the register blocks (40 pixels):")
    for line in playfield_lines(playfield):
        p("   |" + line + "|")
    offs = [PF_ROWS * c for c in range(6)]
    p("Playfield mode, byte width 6, columns at %s:" % " ".join("%X" % o for o in offs))
    for line in render_columns(playfield, offs, PF_ROWS,
                               lsb_left=[True, False, True, True, False, True],
                               sep=""):
        p("   |" + line.ljust(48) + "|")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--preview", action="store_true",
                        help="print an ASCII rendering of each file")
    parser.add_argument("--no-write", action="store_true",
                        help="do not write the files (use with --preview)")
    args = parser.parse_args(argv)

    font = make_font()
    sprites = make_sprites()
    playfield = make_playfield()

    # The register round trip must give back the picture exactly.
    assert playfield_lines(playfield) == playfield_picture()
    for name, data in (("font.bin", font), ("sprites.bin", sprites),
                       ("playfield.a26", playfield)):
        assert len(data) < 4096, name

    if not args.no_write:
        for name, data in (("font.bin", font), ("sprites.bin", sprites),
                           ("playfield.a26", playfield)):
            with open(os.path.join(HERE, name), "wb") as f:
                f.write(data)

    if args.preview:
        preview(font, sprites, playfield)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
