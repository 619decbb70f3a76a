"""A disk image of 5 GiB (sparse: it costs no disk), end to end.

It opens at once; Goto to a picture 4.5 GiB in shows its bytes (the labels take nine
digits), a click paints a bit and Ctrl+S saves it: the file then holds the bit, the
bytes around it are as they were, and the holes are still holes.
"""

import os

import xharness as xh

SIZE = 5 << 30
AT = (9 << 29) + 12345  # 4.5 GiB and a little
PICTURE = bytes([0x81, 0x42, 0x24, 0x18, 0xF0, 0x0F, 0xAA, 0x3C] * 2)
ROWS = len(PICTURE)


def bytes_at(path, at, count):
    with open(path, "rb") as f:
        f.seek(at)
        return f.read(count)


def test(session):
    path = session.tmp / "disk.img"
    with open(path, "wb") as f:
        f.truncate(SIZE)
        f.seek(AT)
        f.write(PICTURE)
    app = session.start(path)
    window = session.find_window(r"Tessarin - disk\.img")
    grid = xh.Grid(offset_width=7 * 9 + 2)  # nine digits: addresses past 4 GiB
    session.wait_width(window, grid.client_width)
    shot = session.wait_grid(window)
    client_top = shot.client_top
    session.focus(window)

    session.answer_box(window, "ctrl+g", "Goto", f"{AT:x}")
    session.wait_picture(window, f"Goto to show the picture at {AT:#x} on top",
                         lambda s: grid.compare_column(s, 0, list(PICTURE[:ROWS]), "column 0"))

    # Bit 6 of the top row's byte (0x81) set: 0xC1.
    x, y = grid.cell_centre(0, 1, 0)
    session.move(window, client_top, x, y)
    session.button("click", 1)
    painted = bytes([0xC1]) + PICTURE[1:ROWS]
    session.wait_picture(window, "the painted bit",
                         lambda s: grid.compare_column(s, 0, list(painted), "column 0"))
    session.key("ctrl+s")
    xh.wait_until("the save to reach the file",
                  lambda: None if bytes_at(path, AT, ROWS) == painted
                  else f"the file holds {bytes_at(path, AT, ROWS).hex(' ')}")
    xh.check(os.path.getsize(path) == SIZE, f"the file is {os.path.getsize(path)} bytes")
    xh.check(bytes_at(path, AT - 16, 16) == bytes(16) and bytes_at(path, 0, 16) == bytes(16),
             "bytes around the picture changed")
    used = os.stat(path).st_blocks * 512
    xh.check(used <= 1 << 20, f"the saved file takes {used} bytes of disk: its holes were filled")
    app.check_running()


if __name__ == "__main__":
    xh.run(test)
