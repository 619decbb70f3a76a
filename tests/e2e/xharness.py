"""Shared pieces of the end-to-end tests.

Each test script gets an X server of its own (Xvfb, no window manager), starts the
real tessarin binary in it, drives it with xdotool (XTEST keys and pointer) and
reads the result back from the screen's pixels and from the files on disk.

Screen reads and window queries go through libX11 with ctypes; nothing here sleeps
for a fixed time to let the program catch up: every wait polls with a deadline and
fails with a description of the last thing it saw.
"""

import ctypes
import ctypes.util
import os
import re
import select
import signal
import shutil
import subprocess
import sys
import tempfile
import time
import traceback
from pathlib import Path

try:
    from PIL import Image
except ImportError:  # reported by run() as a reason to skip
    Image = None

REPO_ROOT = Path(__file__).resolve().parents[2]
EXAMPLES = REPO_ROOT / "examples"

# Qt's own palette: Xvfb runs without a desktop theme.
WINDOW_RGB = (239, 239, 239)   # window background and the lines between cells
BASE_RGB = (255, 255, 255)     # a clear bit
TEXT_RGB = (0, 0, 0)           # a set bit
TOOLTIP_RGB = (255, 255, 220)  # the label column
RED_RGB = (255, 0, 0)          # the frame of the current column
MID_RGB = (184, 184, 184)      # the mid shade: the edges of tiles

ROW_HEIGHT = 12  # the row pitch at 100 %: a line and 11 pixels of cells
# Rows at least this high keep the lines between cells; lower ones touch.
MIN_LINED_ROW_PITCH = 4
DEFAULT_TIMEOUT = 10.0


# The status that tells CTest a test was skipped.
SKIPPED = 77


class TestFailure(Exception):
    pass


def missing_tools(extra=()):
    """What this machine lacks to run the end-to-end tests (and the extra programs
    a test names), or an empty list."""
    missing = [tool for tool in ("Xvfb", "xdotool", *extra) if shutil.which(tool) is None]
    if Image is None:
        missing.append("Python's PIL (python3-pil)")
    if ctypes.util.find_library("X11") is None:
        missing.append("libX11")
    return missing


def check(condition, message):
    if not condition:
        raise TestFailure(message)


def wait_until(what, probe, timeout=DEFAULT_TIMEOUT, interval=0.03):
    """Calls probe() until it returns None (meaning: all as expected).

    Any other return value is a description of what is still wrong; it goes into
    the failure message when the deadline passes."""
    deadline = time.monotonic() + timeout
    while True:
        problem = probe()
        if problem is None:
            return
        if time.monotonic() >= deadline:
            raise TestFailure(f"timed out after {timeout:g} s waiting for {what}: {problem}")
        time.sleep(interval)


# ----------------------------------------------------------------------------
# libX11 through ctypes

class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class _XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


_IS_VIEWABLE = 2
_ZPIXMAP = 2
_CLIENT_MESSAGE = 33
_ERROR_HANDLER_TYPE = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


class XDisplay:
    """A connection of the test's own to the X server: window list, names,
    geometry, pixels, and the window manager's close request."""

    def __init__(self, display_name):
        lib = ctypes.CDLL(ctypes.util.find_library("X11"))
        self._lib = lib
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                   ctypes.POINTER(ctypes.c_uint)]
        lib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_XWindowAttributes)]
        lib.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        lib.XFree.argtypes = [ctypes.c_void_p]
        lib.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                              ctypes.c_int, ctypes.POINTER(ctypes.c_int),
                                              ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong)]
        lib.XGetImage.restype = ctypes.POINTER(_XImage)
        lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        lib.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        lib.XInternAtom.restype = ctypes.c_ulong
        lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.POINTER(_XEvent)]
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        # A window may vanish between listing it and asking about it; the default
        # handler would end this process for that.
        self._errors = 0

        def on_error(_display, _event):
            self._errors += 1
            return 0

        self._handler = _ERROR_HANDLER_TYPE(on_error)
        lib.XSetErrorHandler(self._handler)
        self._dpy = lib.XOpenDisplay(display_name.encode())
        check(self._dpy, f"cannot open X display {display_name}")
        self.root = lib.XDefaultRootWindow(self._dpy)

    def close(self):
        if self._dpy:
            self._lib.XCloseDisplay(self._dpy)
            self._dpy = None

    def _attributes(self, window):
        attrs = _XWindowAttributes()
        self._lib.XSync(self._dpy, 0)
        before = self._errors
        status = self._lib.XGetWindowAttributes(self._dpy, window, ctypes.byref(attrs))
        self._lib.XSync(self._dpy, 0)
        if not status or self._errors != before:
            return None
        return attrs

    def name(self, window):
        text = ctypes.c_char_p()
        before = self._errors
        ok = self._lib.XFetchName(self._dpy, window, ctypes.byref(text))
        self._lib.XSync(self._dpy, 0)
        if not ok or self._errors != before or not text.value:
            return ""
        value = text.value.decode("latin-1")
        self._lib.XFree(text)
        return value

    def visible_toplevels(self):
        """(window, name) of every mapped child of the root window, bottom to top."""
        root_ret, parent_ret = ctypes.c_ulong(), ctypes.c_ulong()
        children = ctypes.POINTER(ctypes.c_ulong)()
        count = ctypes.c_uint()
        self._lib.XSync(self._dpy, 0)
        if not self._lib.XQueryTree(self._dpy, self.root, ctypes.byref(root_ret), ctypes.byref(parent_ret),
                                    ctypes.byref(children), ctypes.byref(count)):
            return []
        ids = [children[i] for i in range(count.value)]
        if children:
            self._lib.XFree(children)
        result = []
        for window in ids:
            attrs = self._attributes(window)
            if attrs is not None and attrs.map_state == _IS_VIEWABLE:
                result.append((window, self.name(window)))
        return result

    def geometry(self, window):
        """(x, y, width, height) on the screen, or None once the window is gone."""
        attrs = self._attributes(window)
        if attrs is None:
            return None
        x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        self._lib.XTranslateCoordinates(self._dpy, window, self.root, 0, 0, ctypes.byref(x), ctypes.byref(y),
                                        ctypes.byref(child))
        return x.value, y.value, attrs.width, attrs.height

    def grab(self, x, y, width, height):
        """What the screen shows in a rectangle, as an RGB image."""
        self._lib.XSync(self._dpy, 0)
        before = self._errors
        image = self._lib.XGetImage(self._dpy, self.root, x, y, width, height, 0xFFFFFFFFFFFFFFFF, _ZPIXMAP)
        self._lib.XSync(self._dpy, 0)
        check(bool(image) and self._errors == before, f"XGetImage failed for {width}x{height}+{x}+{y}")
        try:
            im = image.contents
            check(im.bits_per_pixel == 32 and im.byte_order == 0,
                  f"unexpected screen format: {im.bits_per_pixel} bits per pixel, byte order {im.byte_order}")
            data = ctypes.string_at(im.data, im.bytes_per_line * im.height)
            return Image.frombuffer("RGB", (im.width, im.height), data, "raw", "BGRX", im.bytes_per_line, 1).copy()
        finally:
            self._lib.XDestroyImage(image)

    def send_close_request(self, window):
        """What a window manager sends when the user closes a window by its frame."""
        protocols = self._lib.XInternAtom(self._dpy, b"WM_PROTOCOLS", 0)
        delete = self._lib.XInternAtom(self._dpy, b"WM_DELETE_WINDOW", 0)
        event = _XEvent()
        event.xclient.type = _CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = protocols
        event.xclient.format = 32
        event.xclient.l[0] = delete
        event.xclient.l[1] = 0  # CurrentTime
        check(self._lib.XSendEvent(self._dpy, window, 0, 0, ctypes.byref(event)), "XSendEvent failed")
        self._lib.XSync(self._dpy, 0)


# ----------------------------------------------------------------------------
# Screenshots of the main window and the grid in them

def rgb_name(rgb):
    return "#%02x%02x%02x" % rgb


class Shot:
    """One screenshot of a window. Client coordinates count from the top left of
    the area below the menu bar."""

    def __init__(self, image, geometry, lined=True):
        self.image = image
        self.x, self.y, self.width, self.height = geometry
        self.client_top = self._find_client_top(lined)

    def _find_client_top(self, lined):
        # Row 0's label starts at client (0, 1); client row 0 above it is the
        # window colour. The menu bar above has neither the label colour at x = 0.
        # Zoomed out so far that the lines go, the label column is the label colour
        # from client row 0 down.
        for y in range(1, self.height):
            if self.image.getpixel((0, y)) == TOOLTIP_RGB:
                if not lined:
                    return y
                if self.image.getpixel((0, y - 1)) == WINDOW_RGB:
                    return y - 1
        return None

    @property
    def has_grid(self):
        return self.client_top is not None

    @property
    def client_height(self):
        return self.height - self.client_top

    def px(self, cx, cy):
        return self.image.getpixel((cx, self.client_top + cy))

    def colours_in(self, left, top, right, bottom):
        """The distinct colours in a client rectangle (right and bottom exclusive)."""
        box = (left, self.client_top + top, right, self.client_top + bottom)
        return {colour for _, colour in self.image.crop(box).getcolors(maxcolors=1 << 16)}

    def save(self, path):
        self.image.save(path)


class Grid:
    """Where the program puts rows, columns and cells for a given layout. Each row
    takes row_pitch pixels: a line, then the cells; each cell is followed by a line.
    Below MIN_LINED_ROW_PITCH the lines go and the cells touch."""

    def __init__(self, offset_width=30, cell_width=12, byte_width=1, row_pitch=ROW_HEIGHT):
        self.offset_width = offset_width
        self.cell_width = cell_width
        self.byte_width = byte_width
        self.row_pitch = row_pitch

    @property
    def line(self):
        return 1 if self.row_pitch >= MIN_LINED_ROW_PITCH else 0

    @property
    def cell_pitch(self):
        return self.cell_width + self.line

    @property
    def client_width(self):
        return self.byte_width * 8 * self.cell_pitch + self.offset_width + 18

    def cell_rect(self, k, row):
        left = self.offset_width + k * self.cell_pitch + self.line
        top = row * self.row_pitch + self.line
        return left, top, left + self.cell_width, (row + 1) * self.row_pitch

    def cell_centre(self, p, i, row):
        left, top, right, bottom = self.cell_rect(8 * p + i, row)
        return (left + right) // 2, (top + bottom) // 2

    def column_left(self, p):
        """x of the line at the left of display position p."""
        return self.offset_width + p * 8 * self.cell_pitch

    def cell_bit(self, shot, k, row):
        """1 for a set cell, 0 for a clear one; a string says what else was found."""
        colours = shot.colours_in(*self.cell_rect(k, row))
        if colours == {TEXT_RGB}:
            return 1
        if colours == {BASE_RGB}:
            return 0
        return f"cell {k} of row {row} shows {sorted(rgb_name(c) for c in colours)}"

    def read_byte(self, shot, p, row):
        """The byte shown at display position p on a row, most significant bit
        leftmost; a string when some cell is neither set nor clear."""
        value = 0
        for i in range(8):
            bit = self.cell_bit(shot, 8 * p + i, row)
            if isinstance(bit, str):
                return bit
            value = (value << 1) | bit
        return value

    def read_column(self, shot, p, rows):
        values = []
        for row in range(rows):
            value = self.read_byte(shot, p, row)
            if isinstance(value, str):
                return value
            values.append(value)
        return values

    def compare_column(self, shot, p, expected, label="column"):
        """None when rows 0.. of position p show the expected bytes, else a description."""
        got = self.read_column(shot, p, len(expected))
        if isinstance(got, str):
            return f"{label}: {got}"
        if list(got) != list(expected):
            return f"{label}: shows {bytes(got).hex(' ')}, expected {bytes(expected).hex(' ')}"
        return None


def file_rows(data, offset, rows):
    """The bytes a column with this offset shows on rows 0.., wrapping at the end."""
    return [data[(offset + r) % len(data)] for r in range(rows)]


# ----------------------------------------------------------------------------
# The X server, the program and the input devices

def planar_tile_bytes(rows):
    """An 8 x 8 tile of 2-bit values (rows of digits) as two bit planes: plane 0's eight
    bytes (each value's bit 0), then plane 1's (bit 1), the leftmost pixel in bit 7."""
    planes = [bytearray(8), bytearray(8)]
    for y, row in enumerate(rows):
        for x, digit in enumerate(row):
            for j in range(2):
                if int(digit) >> j & 1:
                    planes[j][y] |= 0x80 >> x
    return bytes(planes[0] + planes[1])


def planar_tile_values(data, plane0, plane1):
    """The 8 x 8 values of two bit planes at these addresses: plane 0 gives bit 0."""
    return [[(data[plane0 + y] >> (7 - x) & 1) | (data[plane1 + y] >> (7 - x) & 1) << 1 for x in range(8)]
            for y in range(8)]


def write_gpl(path, palette):
    """A GIMP palette of these (r, g, b) colours."""
    lines = ["GIMP Palette", "Name: tile", "Columns: 4", "#"]
    lines += [f"{r:3d} {g:3d} {b:3d}\tcolour {i}" for i, (r, g, b) in enumerate(palette)]
    path.write_text("\n".join(lines) + "\n")


def values_text(values):
    """Rows of pixel values as lines of digits, for a failure's message."""
    return "\n".join("".join(map(str, row)) for row in values)


def wait_file_bytes(what, path, expected, timeout=DEFAULT_TIMEOUT):
    """Waits until the file holds exactly `expected`; a failure names the first bytes
    that differ (address, on disk, expected) and both sizes."""
    def probe():
        data = path.read_bytes()
        if data == expected:
            return None
        differ = [(a, b, e) for a, (b, e) in enumerate(zip(data, expected)) if b != e][:8]
        return (f"bytes that differ from the expected (address: on disk, expected): {differ}, "
                f"{len(data)} bytes on disk, {len(expected)} expected")
    wait_until(what, probe, timeout)


def _sanitizer_report(text):
    for marker in ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                   "ERROR: UndefinedBehaviorSanitizer"):
        if marker in text:
            return marker
    return None


_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1


def die_with_parent():
    # Runs in the child before exec: a test script killed by a timeout takes its
    # X server and program with it.
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


class App:
    """One run of the program."""

    def __init__(self, session, args, log_path):
        self.session = session
        self.log_path = log_path
        with open(log_path, "wb") as log:
            self.proc = subprocess.Popen([session.binary, *args], cwd=session.tmp, env=session.env,
                                         stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                         preexec_fn=die_with_parent)

    def log(self):
        return Path(self.log_path).read_text(errors="replace")

    def running(self):
        return self.proc.poll() is None

    def check_running(self):
        check(self.running(), f"the program ended unexpectedly with status {self.proc.returncode}")

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise TestFailure(f"the program did not end within {timeout:g} s") from None

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(10)

    def check_log_clean(self):
        report = _sanitizer_report(self.log())
        check(report is None, f"sanitizer report in the program's output ({report}):\n{self.log()}")


class Session:
    """A private Xvfb with the program under test, torn down by close()."""

    def __init__(self, binary, name):
        self.binary = str(Path(binary).resolve())
        check(os.access(self.binary, os.X_OK), f"not an executable: {binary}")
        self.name = name
        self.tmp = Path(tempfile.mkdtemp(prefix=f"tessarin-{name}-"))
        self.apps = []
        self.last_shot = None
        self.xvfb = None
        self.x = None
        runtime = self.tmp / "xdg-runtime"
        runtime.mkdir(mode=0o700)
        self.display = self._start_xvfb()
        self.env = dict(os.environ)
        self.env.update({
            "DISPLAY": self.display,
            "XDG_RUNTIME_DIR": str(runtime),
            "QT_QPA_PLATFORM": "xcb",
            "NO_AT_BRIDGE": "1",
            "ASAN_OPTIONS": "detect_leaks=1:abort_on_error=1",
            "LSAN_OPTIONS": f"suppressions={self._leak_suppressions()}:print_suppressions=0",
            "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1",
        })
        for key in ("QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS"):
            self.env.pop(key, None)
        self.x = XDisplay(self.display)

    def _leak_suppressions(self):
        """The project's leak suppressions plus what a real X session adds: the
        D-Bus library keeps a buffer for the life of the process."""
        path = self.tmp / "lsan.supp"
        common = (REPO_ROOT / "tests" / "lsan.supp").read_text()
        path.write_text(common + "\n# A real display session\nleak:libdbus-1\n")
        return path

    def _start_xvfb(self):
        read_fd, write_fd = os.pipe()
        try:
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                pass_fds=(write_fd,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)
        finally:
            os.close(write_fd)
        try:
            text = b""
            deadline = time.monotonic() + DEFAULT_TIMEOUT
            while not text.endswith(b"\n"):
                left = deadline - time.monotonic()
                check(left > 0, "Xvfb did not report its display within 10 s")
                ready, _, _ = select.select([read_fd], [], [], left)
                if ready:
                    chunk = os.read(read_fd, 64)
                    check(chunk, f"Xvfb ended without a display (status {self.xvfb.poll()})")
                    text += chunk
        finally:
            os.close(read_fd)
        return ":" + text.decode().strip()

    def start(self, *args):
        app = App(self, [str(a) for a in args], self.tmp / f"app-{len(self.apps)}.log")
        self.apps.append(app)
        return app

    def close(self):
        for app in self.apps:
            app.kill()
        if self.x:
            self.x.close()
        if self.xvfb and self.xvfb.poll() is None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait(10)
        shutil.rmtree(self.tmp, ignore_errors=True)

    # Windows -------------------------------------------------------------

    def find_window(self, pattern, timeout=DEFAULT_TIMEOUT, exclude=()):
        """The one visible top-level window whose whole name matches the pattern."""
        regex = re.compile(pattern)
        result = {}

        def probe():
            windows = self.x.visible_toplevels()
            found = [w for w, n in windows if regex.fullmatch(n) and w not in exclude]
            if len(found) == 1:
                result["window"] = found[0]
                return None
            return f"visible windows are {[(hex(w), n) for w, n in windows]}"

        wait_until(f"a window named {pattern!r}", probe, timeout)
        return result["window"]

    def title(self, window):
        return self.x.name(window)

    def wait_title(self, window, title, timeout=DEFAULT_TIMEOUT):
        wait_until(f"the title {title!r}",
                   lambda: None if self.title(window) == title else f"title is {self.title(window)!r}", timeout)

    def geometry(self, window):
        geometry = self.x.geometry(window)
        check(geometry is not None, f"window {window:#x} is gone")
        return geometry

    def wait_width(self, window, width, timeout=DEFAULT_TIMEOUT):
        wait_until(f"the window width {width}",
                   lambda: None if self.geometry(window)[2] == width else f"width is {self.geometry(window)[2]}",
                   timeout)

    def shot(self, window, lined=True):
        """A screenshot of the window; lined=False for a grid zoomed out past its lines."""
        geometry = self.geometry(window)
        shot = Shot(self.x.grab(*geometry), geometry, lined)
        self.last_shot = shot
        return shot

    def wait_picture(self, window, what, probe, timeout=DEFAULT_TIMEOUT, lined=True):
        """Takes screenshots until probe(shot) returns None; returns that shot."""
        result = {}

        def attempt():
            shot = self.shot(window, lined)
            if not shot.has_grid:
                return "no grid on the screen (no label column in the tooltip colour)"
            problem = probe(shot)
            if problem is None:
                result["shot"] = shot
            return problem

        wait_until(what, attempt, timeout)
        return result["shot"]

    def wait_grid(self, window, timeout=DEFAULT_TIMEOUT):
        return self.wait_picture(window, "the grid to be drawn", lambda shot: None, timeout)

    def close_window(self, window):
        self.x.send_close_request(window)

    def quit(self, app, window):
        """Closes the window of a program with nothing to save, as a user would:
        it must end by itself, successfully, without asking anything."""
        self.close_window(window)

        def probe():
            if not app.running():
                return None
            others = [(hex(w), n) for w, n in self.x.visible_toplevels() if w != window]
            check(not others, f"closing the window brought up {others}")
            return "the program is still running"

        wait_until("the program to end after its window was closed", probe)
        check(app.proc.returncode == 0, f"the program ended with status {app.proc.returncode}:\n{app.log()}")

    # Input ---------------------------------------------------------------

    def xdotool(self, *args):
        result = subprocess.run(["xdotool", *[str(a) for a in args]], env=self.env, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=DEFAULT_TIMEOUT)
        check(result.returncode == 0, f"xdotool {' '.join(map(str, args))} failed: {result.stderr.strip()}")
        return result.stdout

    def focus(self, window):
        # Without a window manager nothing else gives a window the keyboard.
        self.xdotool("windowfocus", "--sync", window)

    def key(self, *keys):
        self.xdotool("key", *keys)

    def move(self, window, client_top, cx, cy):
        self.xdotool("mousemove", "--window", window, cx, client_top + cy)

    def button(self, action, number):
        """action is click, mousedown or mouseup."""
        self.xdotool(action, number)

    def answer_box(self, window, keys, title, text):
        """Opens an input box from the window with the keys, replaces what the box
        proposes with the text (which may be empty), presses Enter and waits for the
        box to close; the keyboard goes back to the window."""
        self.key(keys)
        box = self.find_window(title, exclude=(window,))
        self.focus(box)
        self.key("ctrl+a", "BackSpace")
        if text:
            self.xdotool("type", "--delay", "20", text)
        self.key("Return")
        wait_until(f"the {title} box to close",
                   lambda: None if all(w != box for w, _ in self.x.visible_toplevels()) else "still open")
        self.focus(window)


def _report_failure(session, name, error):
    print(f"FAIL {name}: {error}", file=sys.stderr)
    if not isinstance(error, TestFailure):
        traceback.print_exception(error)
    if session is None:
        return
    if session.last_shot is not None:
        path = Path.cwd() / f"{name}-failure.png"
        try:
            session.last_shot.save(path)
            print(f"last screenshot: {path}", file=sys.stderr)
        except OSError:
            pass
    for i, app in enumerate(session.apps):
        try:
            text = app.log().strip()
        except OSError:
            continue
        if text:
            print(f"--- output of run {i} of the program ---\n{text[-4000:]}", file=sys.stderr)


def _terminated(signum, _frame):
    raise TestFailure(f"stopped by signal {signum}")


def run(test, name=None, needs=()):
    """The scripts' main: runs test(session) and exits 0 on success, 1 on failure.
    needs: programs the test runs besides Xvfb and xdotool."""
    name = name or Path(sys.argv[0]).stem
    if len(sys.argv) != 2:
        print(f"usage: {sys.argv[0]} path/to/tessarin", file=sys.stderr)
        sys.exit(2)
    missing = missing_tools(needs)
    if missing:
        print(f"SKIP {name}: needs {', '.join(missing)} (scripts/deps.sh test installs them)")
        sys.exit(SKIPPED)
    signal.signal(signal.SIGTERM, _terminated)
    session = None
    started = time.monotonic()
    failed = False
    try:
        session = Session(sys.argv[1], name)
        test(session)
        for app in session.apps:
            app.check_log_clean()
    except BaseException as error:  # every failure is reported the same way
        failed = True
        _report_failure(session, name, error)
    finally:
        if session is not None:
            session.close()
    if failed:
        sys.exit(1)
    print(f"PASS {name} ({time.monotonic() - started:.1f} s)")
