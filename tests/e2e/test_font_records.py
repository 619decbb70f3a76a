"""A 16-pixel console font end to end: records, copying a glyph's rows, and Descend.

The PSF2 font made in the test has a 32-byte header and 32-byte glyphs. With two
columns side by side at a stride of 2, Ctrl+J asks for the records first (header 32,
record size 32) and then for a record number: glyph 1 comes to the top row, and every
cell of it reads back from the screen. Ctrl+C then puts the glyph on the clipboard,
whole, two bytes a line, as a source holds a 16-pixel glyph. With Descend, from the
glyph's last row, Ctrl+L shows the same glyph upside down, as a bitmap stored bottom
row first needs."""

import test_clipboard_xclip as clip
import test_picture_stride as stride
import xharness as xh


def answer_fields(viewer, keys, title, texts):
    """Opens a box with the keys, replaces each field's text and presses Enter."""
    session = viewer.session
    session.key(keys)
    box = session.find_window(title, exclude=(viewer.window,))
    session.focus(box)
    for i, text in enumerate(texts):
        if i > 0:
            session.key("Tab")
        session.key("ctrl+a")
        session.xdotool("type", "--delay", "20", text)
    session.key("Return")
    xh.wait_until(f"the {title} box to close",
                  lambda: None if all(w != box for w, _ in session.x.visible_toplevels()) else "still open")
    session.focus(viewer.window)


def hex_rows(data, length):
    return "".join(" ".join("%02X" % b for b in data[i:i + length]) + "\n" for i in range(0, len(data), length))


def test(session):
    font, address = stride.psf2_font()
    path = session.tmp / "font16.psf"
    path.write_bytes(font)
    viewer = stride.Viewer(session, path)
    grid = stride.set_up(viewer, columns=2, stride=2, address=0)

    # Go to record asks for the records first, then for the number.
    answer_fields(viewer, "ctrl+j", "Records", ["32", "32"])
    answer_fields(viewer, "ctrl+j", "Go to record", [str(stride.GLYPH_INDEX)])
    viewer.expect_picture("glyph 1 at the top after Go to record", grid, stride.GLYPH)

    # Copy: the glyph whole, however many rows are in view, two bytes (one glyph row) a line.
    clip.copy_and_read(session, "the glyph, two bytes a row", hex_rows(font[address:address + 32], 2))

    # Descend from the glyph's last row: the glyph upside down.
    session.key("ctrl+d")
    viewer.answer_box("ctrl+g", "Goto", f"{address + 2 * 15:x}")
    session.key("ctrl+l")
    viewer.expect_picture("the glyph upside down under Descend", grid, list(reversed(stride.GLYPH)))
    session.quit(viewer.app, viewer.window)


if __name__ == "__main__":
    xh.run(test, needs=("xclip",))
