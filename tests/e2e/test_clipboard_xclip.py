"""The program and another X client (xclip) share the real clipboard.

Copy: Ctrl+C offers text and a PNG; xclip reads both. The picture holds the cells
as the screen shows them (two byte columns, mirrored), one pixel a bit, set bits
black; the text is the current column's bytes in view, in the format chosen in the
Edit menu, in file order whatever the view shows.

Paste: text that xclip put on the clipboard (assembler lines, lists, a whole C
declaration) lands at the current column's top row and Save writes it; text the program cannot read, or more bytes than the file has
room for, brings up a message box and changes nothing."""

import io
import subprocess

import xharness as xh
from xharness import Image

SIZE = 512
DOWN = 3  # rows the first column is scrolled before copying and pasting


def xclip(session, *args):
    result = subprocess.run(["xclip", "-selection", "clipboard", *args], env=session.env, stdin=subprocess.DEVNULL,
                            capture_output=True, timeout=xh.DEFAULT_TIMEOUT)
    return result.returncode, result.stdout


def clipboard(session, target):
    """What the clipboard holds as this target, or None when nothing offers it."""
    status, out = xclip(session, "-t", target, "-o")
    return out if status == 0 else None


class ClipboardServer:
    """xclip holding text on the clipboard, in the foreground so that the test can
    end it (a plain `xclip -i` forks and serves until another client takes over)."""

    def __init__(self, session):
        self.session = session
        self.proc = None

    def put(self, text):
        self.stop()
        self.proc = subprocess.Popen(["xclip", "-selection", "clipboard", "-quiet", "-i"], env=self.session.env,
                                     stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     preexec_fn=xh.die_with_parent)
        self.proc.stdin.write(text.encode())
        self.proc.stdin.close()
        xh.wait_until(f"xclip to offer {text[:30]!r}",
                      lambda: None if clipboard(self.session, "UTF8_STRING") == text.encode()
                      else f"the clipboard holds {clipboard(self.session, 'UTF8_STRING')!r}")

    def stop(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.kill()
        if self.proc is not None:
            self.proc.wait(10)
        self.proc = None


def hex_text(data):
    lines = [" ".join("%02X" % b for b in data[i:i + 16]) for i in range(0, len(data), 16)]
    return "".join(line + "\n" for line in lines)


def c_array_text(data, start):
    lines = [" ".join("0x%02X," % b for b in data[i:i + 8]) for i in range(0, len(data), 8)]
    return "/* 0x%08X */\n" % start + "".join(f"    {line}\n" for line in lines)


def asm_text(data):
    return "".join("    .byte %%%s\n" % format(b, "08b") for b in data)


def mirrored(byte):
    return int(format(byte, "08b")[::-1], 2)


def screen_bits(grid, shot, rows):
    """The set (1) and clear (0) cells of every row in view; a string when some cell is neither."""
    bits = []
    for row in range(rows):
        for k in range(8 * grid.byte_width):
            bit = grid.cell_bit(shot, k, row)
            if isinstance(bit, str):
                return bit
            bits.append(bit)
    return bits


def picture_bits(png):
    """The bits of a copied picture: black is set, white is clear; a string for anything else."""
    picture = Image.open(io.BytesIO(png)).convert("RGB")
    bits = []
    for y in range(picture.height):
        for x in range(picture.width):
            colour = picture.getpixel((x, y))
            if colour not in (xh.TEXT_RGB, xh.BASE_RGB):
                return f"pixel ({x}, {y}) is {xh.rgb_name(colour)}"
            bits.append(1 if colour == xh.TEXT_RGB else 0)
    return picture.size, bits


def choose_copy_format(session, mnemonic):
    # Edit › Copy format › the item, by the keys of the menus: Alt+E opens Edit on
    # Copy (Undo and Redo are disabled while nothing was edited), Down moves to Copy
    # format and Right opens it. (Its letter F would be shared with Find bytes, and
    # such a letter opens the submenu after a timer: no key can be sure to follow.)
    session.key("alt+e")
    session.key("Down")
    session.key("Right")
    session.key(mnemonic)


def copy_and_read(session, what, want_text):
    session.key("ctrl+c")
    xh.wait_until(f"the copied text {what}",
                  lambda: None if clipboard(session, "UTF8_STRING") == want_text.encode()
                  else f"the clipboard holds {clipboard(session, 'UTF8_STRING')!r}, want {want_text!r}")


def test_copy(session, data):
    path = session.tmp / "copy.bin"
    path.write_bytes(data)
    app = session.start(path)
    window = session.find_window(r"Tessarin - copy\.bin")
    session.wait_grid(window)
    session.focus(window)
    xh.check(clipboard(session, "TARGETS") is None, "something owns the clipboard before the first copy")

    # Two byte columns, bits mirrored, the second column eight rows down and the
    # first (the current one again after Tab) three.
    grid = xh.Grid(byte_width=2)
    session.key("ctrl+w")
    session.wait_width(window, grid.client_width)
    session.key("ctrl+m")
    session.key("Tab")
    for _ in range(8):
        session.key("Down")
    session.key("Tab")
    for _ in range(DOWN):
        session.key("Down")
    rows = session.wait_grid(window).client_height // xh.ROW_HEIGHT
    xh.check(8 < rows < SIZE - DOWN, f"{rows} rows in view")
    shown = data[DOWN:DOWN + rows]
    shot = session.wait_picture(
        window, "the columns scrolled and mirrored",
        lambda s: grid.compare_column(s, 0, [mirrored(b) for b in shown], "column 0")
        or grid.compare_column(s, 1, [mirrored(b) for b in data[8 + DOWN:8 + DOWN + rows]], "column 1"))
    bits = screen_bits(grid, shot, rows)
    xh.check(not isinstance(bits, str), f"the screen: {bits}")
    xh.check(any(bits[16 * r:16 * r + 8] != bits[16 * r + 8:16 * r + 16] for r in range(rows)),
             "both columns show the same bits: the picture would not tell them apart")

    copy_and_read(session, "as hexadecimal bytes", hex_text(shown))
    targets = clipboard(session, "TARGETS").decode().split()
    xh.check("image/png" in targets and "UTF8_STRING" in targets and "text/plain" in targets,
             f"the clipboard offers {targets}")
    png = clipboard(session, "image/png")
    xh.check(png is not None and png.startswith(b"\x89PNG\r\n\x1a\n"), f"image/png gave {png[:16] if png else png!r}")
    picture = picture_bits(png)
    xh.check(not isinstance(picture, str), f"the copied picture: {picture}")
    size, pixels = picture
    xh.check(size == (16, rows), f"the picture is {size[0]}x{size[1]}, the grid shows 16 cells by {rows} rows")
    wrong = [(i % 16, i // 16) for i, (a, b) in enumerate(zip(pixels, bits)) if a != b]
    xh.check(not wrong, f"picture pixels (x, y) that differ from the screen: {wrong[:20]}")

    # The other formats, chosen through the real menu; file order and file bits, not the mirror.
    choose_copy_format(session, "c")
    copy_and_read(session, "as a C array", c_array_text(shown, DOWN))
    choose_copy_format(session, "a")
    copy_and_read(session, "as .byte lines", asm_text(shown))
    choose_copy_format(session, "h")
    copy_and_read(session, "as hexadecimal bytes again", hex_text(shown))
    session.quit(app, window)


def test_paste(session, data):
    path = session.tmp / "paste.bin"
    path.write_bytes(data)
    app = session.start(path)
    window = session.find_window(r"Tessarin - paste\.bin")
    grid = xh.Grid()
    session.wait_grid(window)
    session.focus(window)
    for _ in range(DOWN):
        session.key("Down")
    session.wait_picture(window, "the column three rows down",
                         lambda s: grid.compare_column(s, 0, data[DOWN:DOWN + 8], "column 0"))

    server = ClipboardServer(session)
    try:
        expected = bytearray(data)
        for what, text, values in [
            (".byte lines", "    .byte %00111100\n    .byte %01000010\n\t.byte %10000001 ; c\n", [0x3C, 0x42, 0x81]),
            ("a 0x list", "0x12, 0xfe,\n0x00, 0x7F", [0x12, 0xFE, 0x00, 0x7F]),
            ("a C declaration", "static const uint8_t sprite[] = { 0x3C, 66, 0b10000001 }; // eyes\n",
             [0x3C, 66, 0x81]),
            ("db lines with a label and h suffixes", "sprite: db 18h, 24h\n        db 0FFh ; base\n",
             [0x18, 0x24, 0xFF]),
        ]:
            server.put(text)
            session.key("ctrl+v")
            session.key("ctrl+s")
            expected[DOWN:DOWN + len(values)] = bytes(values)
            want = bytes(expected)
            xh.wait_until(f"{what} pasted at address {DOWN} and saved",
                          lambda: None if path.read_bytes() == want
                          else f"the file starts {path.read_bytes()[:16].hex(' ')}, want {want[:16].hex(' ')}")

        for what, text in [
            ("malformed text", "0x11 0x22 hello 0x33\n"),
            ("more bytes than the file has room for", " ".join(["0x11"] * (SIZE - DOWN + 1))),
        ]:
            server.put(text)
            session.key("ctrl+v")
            box = session.find_window(r"Tessarin", exclude=(window,))
            session.focus(box)
            session.key("Return")
            xh.wait_until(f"the message box about {what} to close",
                          lambda: None if all(w != box for w, _ in session.x.visible_toplevels())
                          else "it is still shown")
            session.focus(window)
            session.wait_picture(window, f"the bytes unchanged after {what}",
                                 lambda s: grid.compare_column(s, 0, expected[DOWN:DOWN + 8], "column 0"))
        xh.check(path.read_bytes() == bytes(expected), "the file changed without a save")

        # A save after one more paste of one byte writes nothing of the refused texts.
        server.put("$5A")
        session.key("ctrl+v")
        session.key("ctrl+s")
        expected[DOWN] = 0x5A
        want = bytes(expected)
        xh.wait_until("the last paste saved",
                      lambda: None if path.read_bytes() == want
                      else f"the file starts {path.read_bytes()[:16].hex(' ')}, want {want[:16].hex(' ')}")
    finally:
        server.stop()
    session.quit(app, window)


def test(session):
    data = bytes((i * 37 + 11) & 0xFF for i in range(SIZE))
    test_copy(session, data)
    test_paste(session, data)


if __name__ == "__main__":
    xh.run(test, needs=("xclip",))
