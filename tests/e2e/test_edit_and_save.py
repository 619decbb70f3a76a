"""Painting bits with the mouse, saving with Ctrl+S, and the question on closing a
window with unsaved changes: Yes saves, Cancel keeps the window, No discards."""

import shutil

import xharness as xh

SPRITES_BYTES = 128
ROWS = 23  # rows 0..22 are compared after every edit (the menu bar takes two lines)


class Editor:
    """The running program with a model of the bytes it should hold."""

    def __init__(self, session, path):
        self.session = session
        self.path = path
        self.on_disk = path.read_bytes()  # what the file must hold until the next save
        self.model = bytearray(self.on_disk)
        self.grid = xh.Grid(offset_width=30, cell_width=12, byte_width=1)
        self.app = session.start(path)
        self.window = session.find_window(r"Tessarin - .*")
        session.wait_title(self.window, f"Tessarin - {path.name}")
        session.wait_width(self.window, self.grid.client_width)
        shot = session.wait_grid(self.window)
        self.client_top = shot.client_top
        xh.check(shot.client_height // xh.ROW_HEIGHT >= ROWS, f"fewer than {ROWS} rows fit in the window")
        self.expect_screen("the file as loaded")
        session.focus(self.window)

    def expect_screen(self, step):
        want = list(self.model[:ROWS])
        return self.session.wait_picture(
            self.window, f"{step}: rows 0-{ROWS - 1} as edited",
            lambda shot: self.grid.compare_column(shot, 0, want, f"rows 0-{ROWS - 1}"))

    def move_to(self, row, i):
        x, y = self.grid.cell_centre(0, i, row)
        self.session.move(self.window, self.client_top, x, y)

    def apply(self, row, i, sets):
        """Records an edit of one cell in the model."""
        mask = 0x80 >> i
        if sets:
            self.model[row] |= mask
        else:
            self.model[row] &= ~mask & 0xFF

    def click(self, row, i, button=1):
        self.move_to(row, i)
        self.session.button("click", button)
        self.apply(row, i, button == 1)
        self.expect_screen(f"click on row {row} cell {i} with button {button}")

    def drag(self, row, cells, button=1):
        """Presses on the first cell and moves through the others; each cell must
        change on the screen as the pointer enters it."""
        self.move_to(row, cells[0])
        self.session.button("mousedown", button)
        self.apply(row, cells[0], button == 1)
        self.expect_screen(f"press on row {row} cell {cells[0]}")
        for i in cells[1:]:
            self.move_to(row, i)
            self.apply(row, i, button == 1)
            self.expect_screen(f"drag over row {row} cell {i}")
        self.session.button("mouseup", button)

    def file_bytes(self):
        return self.path.read_bytes()

    def close_and_answer(self, answer_keys):
        """Closes the main window as a window manager would and answers the
        question with the given keys. Returns the question box's window."""
        self.session.close_window(self.window)
        box = self.session.find_window(r"Tessarin", exclude=(self.window,))
        windows = self.session.x.visible_toplevels()
        xh.check({w for w, _ in windows} == {self.window, box},
                 f"windows while asking: {[(hex(w), n) for w, n in windows]}")
        self.app.check_running()
        xh.check(self.file_bytes() == self.on_disk,
                 "the file changed before the question was answered")
        self.session.focus(box)
        self.session.key(*answer_keys)
        return box


def changed_bits(old, new):
    return [(i, f"{a:08b}->{b:08b}") for i, (a, b) in enumerate(zip(old, new)) if a != b]


def test(session):
    path = session.tmp / "sprites.bin"
    shutil.copyfile(xh.EXAMPLES / "sprites.bin", path)
    original = path.read_bytes()
    xh.check(len(original) == SPRITES_BYTES, f"examples/sprites.bin has {len(original)} bytes")

    # --- First run: edit, save, edit again, close and answer Yes.
    ed = Editor(session, path)
    xh.check(not original[1] & 0x80, "row 1 cell 0 of sprites.bin is expected clear")
    ed.click(1, 0)
    ed.drag(10, [1, 2, 3, 4])   # #.#..#.# : three of these four cells are clear
    ed.drag(6, [2, 3, 4, 5], button=3)  # .######. : the middle four get cleared
    # Bit mode: a left stroke takes the opposite of its first cell, here clearing.
    session.key("ctrl+b")
    xh.check(original[3] == 0x5A, "row 3 of sprites.bin is expected .#.##.#.")
    ed.move_to(3, 1)
    session.button("mousedown", 1)
    for i in (1, 2, 3):
        ed.move_to(3, i)
        ed.apply(3, i, sets=False)
        ed.expect_screen(f"bit mode stroke over row 3 cell {i}")
    session.button("mouseup", 1)
    session.key("ctrl+b")  # off again: the left button sets
    ed.click(3, 2)
    xh.check(ed.model[10] == 0xFD and ed.model[6] == 0x42 and ed.model[3] == 0x2A, "edit arithmetic")
    xh.check(ed.file_bytes() == original, "the file changed before saving")

    session.key("ctrl+s")
    saved = bytes(ed.model)
    xh.wait_until("Ctrl+S to write the edits",
                  lambda: None if ed.file_bytes() == saved
                  else f"file differs from the edits at {changed_bits(saved, ed.file_bytes())}")
    xh.check(changed_bits(original, saved) == [(1, "00001000->10001000"), (3, "01011010->00101010"),
                                               (6, "01111110->01000010"), (10, "10100101->11111101")],
             f"bits changed by the edits: {changed_bits(original, saved)}")
    session.wait_title(ed.window, "Tessarin - sprites.bin")
    ed.on_disk = saved

    ed.click(12, 0)
    edited = bytes(ed.model)
    box = ed.close_and_answer(["Return"])
    xh.check(ed.app.wait_exit() == 0, f"the program ended with status {ed.app.proc.returncode}")
    xh.check(not any(w in (ed.window, box) for w, _ in session.x.visible_toplevels()), "windows left behind")
    xh.check(ed.file_bytes() == edited,
             f"after Yes the file differs from the edits at {changed_bits(edited, ed.file_bytes())}")

    # --- Second run: edit, close, Cancel keeps everything; close again, No discards.
    ed = Editor(session, path)
    xh.check(not edited[14] & 0x80, "row 14 cell 0 is expected clear")
    ed.click(14, 0)
    box = ed.close_and_answer(["Escape"])
    xh.wait_until("the question to go away after Escape",
                  lambda: None if all(w != box for w, _ in session.x.visible_toplevels())
                  else "the question box is still shown")
    ed.app.check_running()
    xh.check(session.x.visible_toplevels() == [(ed.window, "Tessarin - sprites.bin")],
             f"after Cancel the windows are {session.x.visible_toplevels()}")
    ed.expect_screen("after Cancel the edit is still shown")
    xh.check(ed.file_bytes() == edited, "Cancel wrote the file")

    ed.close_and_answer(["n"])
    xh.check(ed.app.wait_exit() == 0, f"the program ended with status {ed.app.proc.returncode}")
    xh.check(ed.file_bytes() == edited,
             f"after No the file changed at {changed_bits(edited, ed.file_bytes())}")


if __name__ == "__main__":
    xh.run(test)
