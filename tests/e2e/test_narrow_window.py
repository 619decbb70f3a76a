"""The narrowest window: one byte column zoomed all the way out, as narrow as the menu's
widest title allows. Its status bar is one line, as high as beside six columns, with
no text cut at its right edge; and a width set from outside (xdotool windowsize, with
no window manager to refuse it) is put back, leaving no empty band before the scroll
bar, while the height stays as set."""

import time

import xharness as xh
from test_status_bar import view_menu_last_item

FILE_SIZE = 1024
SCROLL_BAR = 16


def settled_width(session, window):
    """The window's width once it has stopped changing for a while."""
    seen = {}

    def probe():
        width = session.geometry(window)[2]
        now = time.monotonic()
        if seen.get("width") != width:
            seen.update(width=width, since=now)
        return None if now - seen["since"] >= 0.5 else f"width {width}, still settling"

    xh.wait_until("the window's width to settle", probe)
    return seen["width"]


def dark_rows(image, box):
    """The rows of a box (left, top, right, bottom) that hold text-dark pixels."""
    left, top, right, bottom = box
    return [y for y in range(top, bottom)
            if any(sum(image.getpixel((x, y))) < 3 * 100 for x in range(left, right))]


def test(session):
    data = bytes((i * 13 + 5) & 0xFF for i in range(FILE_SIZE))
    path = session.tmp / "narrow.bin"
    path.write_bytes(data)

    app = session.start(path)
    window = session.find_window(r"Tessarin - .*")
    session.wait_title(window, "Tessarin - narrow.bin")
    session.wait_width(window, 152)
    session.wait_grid(window)
    session.focus(window)

    # Six columns at actual size: the status bar's height where its text has room.
    session.key(*["ctrl+w"] * 5)
    session.wait_width(window, 672)
    without_bar = session.geometry(window)[3]
    view_menu_last_item(session, window)
    xh.wait_until("the window to grow by the status bar",
                  lambda: None if session.geometry(window)[3] > without_bar else "no status bar yet")
    height = session.geometry(window)[3]
    bar_height = height - without_bar

    # One column all the way out: the grid is narrower than the menu's widest title.
    # The bar stays one line, so the window keeps its height.
    session.key("ctrl+w")
    session.wait_width(window, 152)
    session.key(*["ctrl+minus"] * 8)
    narrow = settled_width(session, window)
    xh.check(narrow < 152, f"zoomed all the way out the window is still {narrow} pixels wide")
    xh.check(session.geometry(window)[3] == height,
             f"the window is {session.geometry(window)[3]} high with the narrow bar, {height} with the wide one")

    # Its text, if any part fits, is one run of rows and stops short of the right edge.
    session.xdotool("mousemove", "--window", window, 2, height - bar_height - 20)
    reference = session.wait_picture(window, "the narrow window with its status bar",
                                     lambda s: None if s.width == narrow else f"width {s.width}", lined=False)
    bar = (0, height - bar_height, narrow, height)
    rows = dark_rows(reference.image, bar)
    xh.check(all(b - a <= 2 for a, b in zip(rows, rows[1:])), f"more than one line of text, in rows {rows}")
    edge = (narrow - 3, height - bar_height, narrow, height)
    xh.check(not dark_rows(reference.image, edge), "text reaches the bar's right edge")

    # Sized to 400 pixels from outside: the width goes back, and the picture with it.
    session.xdotool("windowsize", window, 400, height)
    xh.wait_until("the width to be put back",
                  lambda: None if session.geometry(window)[2:] == (narrow, height)
                  else f"geometry {session.geometry(window)}")
    session.wait_picture(window, "the same picture as before the resize",
                         lambda s: None if s.image.tobytes() == reference.image.tobytes()
                         else "the window's picture differs", lined=False)
    # Wider and taller: the height stays as set; the menu, the grid and the scroll bar's
    # top arrow at the right edge are as they were (the thumb grows with the page).
    session.xdotool("windowsize", window, 400, height + 60)
    xh.wait_until("the width to be put back under the new height",
                  lambda: None if session.geometry(window)[2:] == (narrow, height + 60)
                  else f"geometry {session.geometry(window)}")
    unchanged = [(0, 0, narrow, reference.client_top + SCROLL_BAR),
                 (0, 0, narrow - SCROLL_BAR, height - bar_height - 40)]

    def as_before(shot):
        for box in unchanged:
            if shot.image.crop(box).tobytes() != reference.image.crop(box).tobytes():
                return f"the window's picture differs in {box}"
        return None

    session.wait_picture(window, "the top of the window as before", as_before, lined=False)
    app.check_running()
    session.quit(app, window)


if __name__ == "__main__":
    xh.run(test)
