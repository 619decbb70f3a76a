"""At one byte column the menu bar wraps onto a second line, where About is reached with
the mouse; and a window that grows past the right edge of the screen moves left."""

import xharness as xh

SCREEN_WIDTH = 1280


def test(session):
    path = session.tmp / "small.bin"
    path.write_bytes(bytes(range(256)) * 4)
    app = session.start(path)
    window = session.find_window(r"Tessarin - .*")
    session.wait_title(window, "Tessarin - small.bin")
    session.wait_width(window, 152)
    narrow = session.wait_grid(window)

    # The titles do not fit one line of 152 pixels: About sits on the second line,
    # after Options, just above the client area.
    session.xdotool("mousemove", "--window", window, 80, narrow.client_top - 6, "click", "1")
    about = session.find_window(r"About", exclude=(window,))
    session.close_window(about)
    xh.wait_until("the About box to close",
                  lambda: None if all(w != about for w, _ in session.x.visible_toplevels()) else "still open")

    # Near the right edge of the screen, each wider layout moves the window left just
    # far enough to stay on the screen.
    session.xdotool("windowmove", "--sync", window, SCREEN_WIDTH - 300, 40)
    session.focus(window)
    for width in (256, 360, 464, 568, 672):
        session.key("ctrl+w")
        session.wait_width(window, width)
        xh.wait_until(f"the window of {width} pixels on the screen",
                      lambda: None if sum(session.geometry(window)[0::2]) <= SCREEN_WIDTH
                      else f"it spans {session.geometry(window)}")
    x, _, width, _ = session.geometry(window)
    xh.check(x + width == SCREEN_WIDTH, f"moved further than needed: {session.geometry(window)}")

    # Six columns fit the titles on one line: the client area starts higher.
    wide = session.wait_grid(window)
    xh.check(wide.client_top < narrow.client_top,
             f"client area at {wide.client_top} with six columns, {narrow.client_top} with one")

    app.check_running()
    session.quit(app, window)


if __name__ == "__main__":
    xh.run(test)
