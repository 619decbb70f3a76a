"""Undo and redo in the real window: a stroke painted with the mouse is taken back by
Alt+Backspace and done again by Ctrl+Y or Shift+Alt+Backspace; a Sync offsets pressed
by mistake (Ctrl+Z) is taken back too. Undoing back to the bytes on disk leaves
nothing to save, so closing asks nothing; a redone stroke saved with Ctrl+S is what
the file then holds, and undoing past that save makes the close ask again."""

import random

import xharness as xh

FILE_SIZE = 256
CHECK_ROWS = 12
STROKE_ROW = 3
# The stroke presses on cell 1, stops on cell 3 and jumps to cell 6: the cells
# between the pointer's stops are painted too.
STROKE_STOPS = (1, 3, 6)


def file_data():
    data = bytearray(random.Random(20240615).randbytes(FILE_SIZE))
    data[STROKE_ROW] = 0x81  # cells 1-6 clear, so the stroke sets them all
    return bytes(data)


class Editor:
    """The running program with two byte columns, and what they should show."""

    def __init__(self, session, path):
        self.session = session
        self.path = path
        self.grid = xh.Grid(offset_width=30, cell_width=12, byte_width=2)
        self.app = session.start(path)
        self.window = session.find_window(r"Tessarin - .*")
        session.wait_title(self.window, f"Tessarin - {path.name}")
        narrow = session.wait_grid(self.window)
        session.focus(self.window)
        session.key("ctrl+w")
        session.wait_width(self.window, self.grid.client_width)
        # The menu titles wrap onto two lines at one byte column and fit one line at
        # two; the first picture at the new width may still have the old menu bar, so
        # the pointer's places are taken once the client area has moved up.
        shot = session.wait_picture(
            self.window, "the client area below a one-line menu bar",
            lambda s: None if s.client_top < narrow.client_top else f"client area at {s.client_top}")
        self.client_top = shot.client_top
        xh.check(shot.client_height // xh.ROW_HEIGHT >= CHECK_ROWS, f"fewer than {CHECK_ROWS} rows in view")

    def expect(self, step, image, offsets=(0, 0)):
        def probe(shot):
            for p, offset in enumerate(offsets):
                problem = self.grid.compare_column(shot, p, xh.file_rows(image, offset, CHECK_ROWS),
                                                   f"column {p} at offset {offset}")
                if problem:
                    return problem
            return None

        return self.session.wait_picture(self.window, step, probe)

    def move_to(self, i, row):
        x, y = self.grid.cell_centre(0, i, row)
        self.session.move(self.window, self.client_top, x, y)

    def stroke(self, data):
        """Paints the stroke with the left button; returns the bytes it should give."""
        first, middle, last = STROKE_STOPS
        stroked = bytearray(data)
        self.move_to(first, STROKE_ROW)
        self.session.button("mousedown", 1)
        self.move_to(middle, STROKE_ROW)
        partial = bytearray(data)
        partial[STROKE_ROW] |= sum(0x80 >> i for i in range(first, middle + 1))
        self.expect("the stroke half way", partial)
        self.move_to(last, STROKE_ROW)
        self.session.button("mouseup", 1)
        stroked[STROKE_ROW] |= sum(0x80 >> i for i in range(first, last + 1))
        xh.check(stroked[STROKE_ROW] == 0xFF, "stroke arithmetic")
        self.expect("the whole stroke", stroked)
        return bytes(stroked)

    def close_question(self):
        """Closes the window and returns the question box that must come up."""
        self.session.close_window(self.window)
        box = self.session.find_window(r"Tessarin", exclude=(self.window,))
        self.app.check_running()
        return box


def stroke_undo_redo(session, path, data, loaded):
    """Opens the file, paints a stroke, takes it back and paints it again with Ctrl+Y.
    Returns the editor and the bytes with the stroke."""
    ed = Editor(session, path)
    ed.expect(loaded, data)
    stroked = ed.stroke(data)
    session.key("alt+BackSpace")
    ed.expect("Alt+Backspace takes the stroke back", data)
    session.key("ctrl+y")
    ed.expect("Ctrl+Y paints it again", stroked)
    return ed, stroked


def undo_back_to_the_file(session, path, data):
    ed, stroked = stroke_undo_redo(session, path, data, "the file as loaded")
    session.key("alt+BackSpace")
    ed.expect("Alt+Backspace once more", data)
    session.key("shift+alt+BackSpace")
    ed.expect("Shift+Alt+Backspace paints it again", stroked)

    # Column 1 scrolled on its own, then Ctrl+Z lines every column up with it.
    session.key("Tab")
    for _ in range(3):
        session.key("Down")
    ed.expect("column 1 three rows down", stroked, (0, 3))
    session.key("ctrl+z")
    ed.expect("Sync offsets", stroked, (3, 3))
    session.key("alt+BackSpace")
    ed.expect("Alt+Backspace puts the offsets back", stroked, (0, 3))
    session.key("alt+BackSpace")
    ed.expect("Alt+Backspace takes the stroke back again", data, (0, 3))

    # The bytes are those on disk again: nothing to save, nothing to ask.
    session.quit(ed.app, ed.window)
    xh.check(path.read_bytes() == data, "the file changed although nothing was saved")


def save_a_redone_stroke(session, path, data):
    ed, stroked = stroke_undo_redo(session, path, data, "the file as loaded again")
    xh.check(path.read_bytes() == data, "the file changed before Ctrl+S")
    session.key("ctrl+s")
    xh.wait_until("Ctrl+S to write the redone stroke",
                  lambda: None if path.read_bytes() == stroked
                  else f"byte {STROKE_ROW} on disk is {path.read_bytes()[STROKE_ROW]:08b}")

    # Undoing past the save leaves unsaved changes: the close asks, and No keeps
    # the saved file as it is.
    session.key("alt+BackSpace")
    ed.expect("Alt+Backspace after the save", data)
    box = ed.close_question()
    session.focus(box)
    session.key("n")
    xh.check(ed.app.wait_exit() == 0, f"the program ended with status {ed.app.proc.returncode}")
    xh.check(path.read_bytes() == stroked, "No changed the saved file")


def test(session):
    path = session.tmp / "undo.bin"
    data = file_data()
    path.write_bytes(data)
    undo_back_to_the_file(session, path, data)
    save_a_redone_stroke(session, path, data)


if __name__ == "__main__":
    xh.run(test)
