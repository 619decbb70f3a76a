"""Scrolling with three byte columns: keys and the wheel move every column while the
leftmost column is current, and only the current one otherwise; Tab frames the
current column in red."""

import random

import xharness as xh

FILE_SIZE = 4096
CHECK_ROWS = 10


def patterned_bytes():
    # Every run of a few bytes occurs once, so a wrong offset cannot pass for a right one.
    return random.Random(20240611).randbytes(FILE_SIZE)


def test(session):
    data = patterned_bytes()
    path = session.tmp / "pattern.bin"
    path.write_bytes(data)

    app = session.start(path)
    window = session.find_window(r"Tessarin - .*")
    session.wait_title(window, "Tessarin - pattern.bin")
    session.wait_width(window, 152)
    session.wait_grid(window)
    session.focus(window)

    grid = xh.Grid(offset_width=30, cell_width=12, byte_width=3)
    session.key("ctrl+w")
    session.wait_width(window, 256)
    session.key("ctrl+w")
    session.wait_width(window, grid.client_width)
    xh.check(grid.client_width == 360, "layout arithmetic")

    shot = session.wait_grid(window)
    rows = shot.client_height // xh.ROW_HEIGHT
    xh.check(rows >= CHECK_ROWS, f"only {rows} rows fit in the window")
    scroll_max = FILE_SIZE - 1 - rows  # the last position: the last byte sits on the part row below

    def locate(shot, p):
        """Where the bytes shown at position p occur in the file, for failure messages."""
        got = grid.read_column(shot, p, CHECK_ROWS)
        if isinstance(got, str):
            return got
        hits = [i for i in range(FILE_SIZE) if xh.file_rows(data, i, CHECK_ROWS) == got]
        return f"offset {hits[0]}" if hits else "bytes found nowhere in the file"

    def expect(step, offsets):
        def probe(shot):
            for p, offset in enumerate(offsets):
                problem = grid.compare_column(shot, p, xh.file_rows(data, offset, CHECK_ROWS), f"column {p}")
                if problem:
                    return f"{problem} (looks like {locate(shot, p)}, expected offset {offset})"
            return None

        return session.wait_picture(window, f"{step}: columns at offsets {offsets}", probe)

    def frame_problem(shot, p):
        """None when display position p is framed in red, top to bottom."""
        left = grid.column_left(p)
        right = grid.column_left(p + 1)
        height = shot.client_height
        sides = {
            "left side": shot.colours_in(left, 0, left + 1, height),
            "right side": shot.colours_in(right, 0, right + 1, height),
            "top": shot.colours_in(left, 0, right + 1, 1),
            "bottom": shot.colours_in(left, height - 1, right + 1, height),
        }
        for side, colours in sides.items():
            if colours != {xh.RED_RGB}:
                return f"{side} of column {p} shows {sorted(map(xh.rgb_name, colours))}"
        return None

    def unframed_problem(shot):
        red = [x for x in range(shot.width) if xh.RED_RGB in shot.colours_in(x, 0, x + 1, shot.client_height)]
        return f"red at x = {red}" if red else None

    shot = expect("three columns", [0, 0, 0])
    xh.check(unframed_problem(shot) is None, f"a frame with the leftmost column current: {unframed_problem(shot)}")

    for _ in range(5):
        session.key("Down")
    expect("Down x5", [5, 5, 5])

    session.key("Tab")
    shot = session.wait_picture(window, "the red frame around the middle column", lambda s: frame_problem(s, 1))
    xh.check(frame_problem(shot, 0) is not None and frame_problem(shot, 2) is not None,
             "columns 0 and 2 are framed too")
    expect("Tab", [5, 5, 5])

    for _ in range(3):
        session.key("Down")
    shot = expect("Down x3 on the middle column", [5, 8, 5])
    xh.check(frame_problem(shot, 1) is None, f"frame lost while scrolling: {frame_problem(shot, 1)}")

    session.key("shift+Tab")
    session.wait_picture(window, "the frame to go with the leftmost column current", unframed_problem)
    expect("Shift+Tab", [5, 8, 5])

    # The wheel, over the grid: one notch towards the user is 4 rows down, 1 with Shift.
    x, y = grid.cell_centre(1, 3, 6)
    session.move(window, shot.client_top, x, y)
    session.button("click", 5)
    expect("wheel down", [9, 12, 9])
    session.xdotool("keydown", "shift")
    session.button("click", 5)
    session.xdotool("keyup", "shift")
    expect("Shift+wheel down", [10, 13, 10])
    session.button("click", 4)
    expect("wheel up", [6, 9, 6])
    # Alt makes no difference (X11 reports the wheel with Alt as horizontal rotation).
    with_keys = lambda keys, button: session.xdotool(*[a for k in keys for a in ("keydown", k)], "click", button,
                                                      *[a for k in reversed(keys) for a in ("keyup", k)])
    with_keys(["alt"], 5)
    expect("Alt+wheel down", [10, 13, 10])
    with_keys(["alt", "shift"], 4)
    expect("Alt+Shift+wheel up", [9, 12, 9])
    # The tilt wheel (buttons 6 and 7) does nothing, whatever the modifiers; the
    # wheel up after it shows that nothing moved in between.
    for keys in ([], ["shift"], ["alt"], ["ctrl"], ["alt", "shift"]):
        for button in (6, 7):
            with_keys(keys, button)
    session.xdotool("keydown", "shift", "click", "4", "click", "4", "click", "4", "keyup", "shift")
    expect("tilt wheel, then Shift+wheel up three times", [6, 9, 6])

    session.key("Next")
    expect("Page Down", [6 + rows, 9 + rows, 6 + rows])
    session.key("Up")
    expect("Up", [5 + rows, 8 + rows, 5 + rows])
    session.key("End")
    expect("End", [scroll_max, scroll_max + 3, scroll_max])
    session.key("Prior")
    expect("Page Up", [scroll_max - rows, scroll_max - rows + 3, scroll_max - rows])
    session.key("Home")
    expect("Home", [0, 3, 0])

    # The middle column alone goes to the end and back.
    session.key("Tab")
    session.wait_picture(window, "the frame on the middle column again", lambda s: frame_problem(s, 1))
    session.key("End")
    expect("End on the middle column", [0, scroll_max, 0])
    session.key("Home")
    expect("Home on the middle column", [0, 0, 0])

    app.check_running()
    session.quit(app, window)


if __name__ == "__main__":
    xh.run(test)
