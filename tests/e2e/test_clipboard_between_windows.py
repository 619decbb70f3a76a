"""Copy in one running program and Paste in another, through the X server's real
clipboard: the rows in view of one file land in the other, and Save writes them."""

import xharness as xh

SIZE = 128


def start(session, path):
    app = session.start(path)
    window = session.find_window(rf"Tessarin - {path.name}")
    session.wait_grid(window)
    return app, window


def test(session):
    source = session.tmp / "source.bin"
    target = session.tmp / "target.bin"
    data = bytes((i * 37 + 11) & 0xFF for i in range(SIZE))
    source.write_bytes(data)
    target.write_bytes(bytes(SIZE))

    app_a, win_a = start(session, source)
    rows = session.wait_grid(win_a).client_height // xh.ROW_HEIGHT
    xh.check(0 < rows < SIZE, f"{rows} rows in view")
    session.focus(win_a)
    session.key("ctrl+c")

    app_b, win_b = start(session, target)
    session.focus(win_b)
    # The other program owns the clipboard; this one asks the X server for its text.
    session.key("ctrl+v")
    session.key("ctrl+s")
    want = data[:rows] + bytes(SIZE - rows)
    xh.wait_until("the pasted bytes to be saved",
                  lambda: None if target.read_bytes() == want
                  else f"target.bin starts {target.read_bytes()[:rows].hex()}, want {data[:rows].hex()}")
    xh.check(source.read_bytes() == data, "the source file changed")
    app_a.check_running()
    session.close_window(win_b)
    xh.check(app_b.wait_exit() == 0, f"the second program ended with status {app_b.proc.returncode}")
    session.quit(app_a, win_a)


if __name__ == "__main__":
    xh.run(test)
