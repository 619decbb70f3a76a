"""Record lines in a real X window, and the command line that sets them.

A PSF1 font (a 4-byte header, glyphs of 16 bytes) opens with --records 4,16; 16 presses
of Down move every record line. The window must then show exactly what a fresh paint of
the same place shows: another window, opened there at once with --offset 10, draws it.
A bad option ends the program at once with one line on standard error and status 2."""

import subprocess

import xharness as xh


def psf1_font(glyphs=64):
    header = bytes([0x36, 0x04, 0x00, 16])
    body = bytes((i * 29 + (i >> 4) * 7) & 0xFF for i in range(16 * glyphs))
    return header + body


def grid_area(shot, width, height):
    """The client area's label column, cells and margin, without the scroll bar."""
    return shot.image.crop((0, shot.client_top, width, shot.client_top + height))


def test(session):
    path = session.tmp / "font.psf"
    path.write_bytes(psf1_font())
    grid = xh.Grid()
    right = grid.client_width - 16  # the scroll bar is not the picture

    # The reference first, alone on the screen: windows stacked without a window
    # manager would hide one another.
    fresh = session.start("--records", "4,16", "--offset", "10", path)
    reference_window = session.find_window(r"Tessarin - font\.psf")
    reference = session.wait_grid(reference_window)
    height = reference.client_height
    expected = grid_area(reference, right, height)
    cells = {colour for _, colour in expected.crop((grid.offset_width, 0, right, height)).getcolors(1 << 16)}
    xh.check(len(cells - {xh.WINDOW_RGB, xh.BASE_RGB, xh.TEXT_RGB}) == 1,
             f"a fresh paint with records shows one colour of lines besides the grid's: {sorted(cells)}")
    session.quit(fresh, reference_window)

    scrolled = session.start("--records", "4,16", path)
    window = session.find_window(r"Tessarin - font\.psf")
    session.wait_grid(window)
    session.focus(window)
    for _ in range(16):
        session.key("Down")

    def same_as_fresh(shot):
        if shot.client_height != height:
            return f"client heights {shot.client_height} and {height}"
        area = grid_area(shot, right, height)
        differ = [(x, y) for y in range(height) for x in range(right)
                  if area.getpixel((x, y)) != expected.getpixel((x, y))]
        return None if not differ else f"{len(differ)} pixels differ from a fresh paint, first at {differ[:4]}"

    session.wait_picture(window, "16 rows down, the picture of a fresh paint", same_as_fresh)
    session.quit(scrolled, window)

    for args, starts in ((["--bogus"], "tessarin: unknown option --bogus"),
                         (["--records", "4", str(path)], "tessarin: --records 4: ")):
        run = subprocess.run([session.binary, *args], env=session.env, capture_output=True, text=True, timeout=30)
        xh.check(run.returncode == 2, f"{args} ended with status {run.returncode}")
        xh.check(run.stderr.startswith(starts) and run.stderr.count("\n") == 1,
                 f"{args} said {run.stderr!r} on standard error")


if __name__ == "__main__":
    xh.run(test)
