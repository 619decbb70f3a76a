"""The status bar in the real window, turned on and off through the View menu with the
keyboard: it appears below the grid without moving a pixel of the client area; its
picture follows the cell under the real pointer, and shows when there are unsaved
changes (a painted cell, undone, redone, saved). The window is four columns wide, so
that the one-line bar has room for the cell's value and Modified. Pictures are
compared, never read as text."""

import xharness as xh

FILE_SIZE = 300
LABEL_X = 4  # on the label column: the pointer is over no cell


def view_menu_last_item(session, window):
    """Alt+V opens the View menu on its first item; Up wraps to its last, Status bar."""
    session.key("alt+v")
    popup = {}

    def menu_shown():
        others = [w for w, _ in session.x.visible_toplevels() if w != window]
        if len(others) == 1:
            popup["window"] = others[0]
            return None
        return f"windows other than the main one: {others}"

    xh.wait_until("the View menu to open", menu_shown)
    session.key("Up", "Return")
    xh.wait_until("the View menu to close",
                  lambda: None if all(w != popup["window"] for w, _ in session.x.visible_toplevels())
                  else "still open")


def test(session):
    data = bytes((i * 7 + 3) & 0xFF for i in range(FILE_SIZE))
    data = data[:2] + b"\x00" + data[3:]  # byte 2 clear, to be painted
    path = session.tmp / "status.bin"
    path.write_bytes(data)
    grid = xh.Grid(offset_width=30, cell_width=12, byte_width=4)

    app = session.start(path)
    window = session.find_window(r"Tessarin - .*")
    session.wait_title(window, "Tessarin - status.bin")
    session.focus(window)
    session.key("ctrl+w", "ctrl+w", "ctrl+w")
    session.wait_width(window, grid.client_width)
    before = session.wait_picture(window, "the file's first rows",
                                  lambda s: grid.compare_column(s, 0, xh.file_rows(data, 0, 20), "rows 0-19"))
    top = before.client_top
    session.focus(window)
    session.move(window, top, LABEL_X, 30)

    # On: the window grows by the bar; the client area above it is pixel for pixel
    # what it was.
    view_menu_last_item(session, window)

    def grown():
        x, y, width, height = session.geometry(window)
        if (x, y, width) != (before.x, before.y, before.width):
            return f"the window moved or changed width: {session.geometry(window)}"
        return None if height > before.height else f"height {height}, was {before.height}"

    xh.wait_until("the window to grow by the status bar", grown)
    client_box = (0, 0, before.width, before.height)

    def bar_picture(shot):
        return shot.image.crop((0, before.height, shot.width, shot.height))

    def shown_problem(shot):
        if shot.image.crop(client_box).tobytes() != before.image.crop(client_box).tobytes():
            return "the client area differs from before the status bar"
        colours = bar_picture(shot).getcolors(1 << 16)
        dark = sum(n for n, c in colours if sum(c) < 3 * 100)
        return None if dark >= 20 else f"the bar shows no text ({dark} dark pixels)"

    shot = session.wait_picture(window, "the status bar below an unchanged client area", shown_problem)
    bar_height = shot.height - before.height

    def settled_bar(what, accept):
        """The bar's picture once accept(picture) holds and two screenshots in a row
        agree: a text change in the middle of being drawn is never taken."""
        result = {}
        last = {}

        def probe(shot):
            if shot.height != before.height + bar_height:
                return f"the window is {shot.height} high, expected {before.height + bar_height}"
            picture = bar_picture(shot).tobytes()
            problem = accept(picture)
            if problem is None and last.get("picture") == picture:
                result["picture"] = picture
                return None
            last["picture"] = picture
            return problem or "checking that the bar stays as it is"

        session.wait_picture(window, what, probe)
        return result["picture"]

    def differs_from(*others):
        return lambda picture: None if picture not in others else "the bar still shows an earlier picture"

    def same_as(other):
        return lambda picture: None if picture == other else "the bar differs from the expected picture"

    def hover(i, row):
        session.move(window, top, *grid.cell_centre(0, i, row))

    no_cell = settled_bar("the bar with the pointer over a label", lambda picture: None)
    hover(5, 2)
    cell_a = settled_bar("the bar for row 2 cell 5", differs_from(no_cell))
    hover(1, 9)
    cell_b = settled_bar("the bar for row 9 cell 1", differs_from(no_cell, cell_a))
    hover(5, 2)
    settled_bar("the bar for row 2 cell 5 again", same_as(cell_a))
    session.move(window, top, LABEL_X, 30)
    settled_bar("the bar over a label again", same_as(no_cell))

    # Painting row 2 cell 5: the byte's value and Modified change the bar.
    hover(5, 2)
    settled_bar("the bar for row 2 cell 5 before painting", same_as(cell_a))
    session.button("click", 1)
    painted = bytearray(data)
    painted[2] |= 0x04
    session.wait_picture(window, "the painted cell",
                         lambda s: grid.compare_column(s, 0, xh.file_rows(painted, 0, 20), "rows 0-19"))
    settled_bar("the bar after painting", differs_from(cell_a, cell_b, no_cell))
    # Over a label the bar has nothing about the cell: only Modified tells it apart.
    session.move(window, top, LABEL_X, 30)
    modified = settled_bar("the bar over a label with unsaved changes", differs_from(no_cell))
    session.key("alt+BackSpace")
    settled_bar("the bar after undo", same_as(no_cell))
    session.key("ctrl+y")
    settled_bar("the bar after redo", same_as(modified))
    session.key("ctrl+s")
    settled_bar("the bar after saving", same_as(no_cell))
    xh.check(path.read_bytes() == bytes(painted), "Ctrl+S did not write the painted cell")

    # Off: the window is as it was, the painted cell aside.
    view_menu_last_item(session, window)
    xh.wait_until("the window to shrink back",
                  lambda: None if session.geometry(window) == (before.x, before.y, before.width, before.height)
                  else f"geometry {session.geometry(window)}")
    session.wait_picture(window, "the grid without the bar",
                         lambda s: grid.compare_column(s, 0, xh.file_rows(painted, 0, 20), "rows 0-19"))
    app.check_running()
    session.quit(app, window)


if __name__ == "__main__":
    xh.run(test)
