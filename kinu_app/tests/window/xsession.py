"""A virtual X display with a window manager, the studio in it, and input sent through the X
server as a person's pointer and keyboard send it (the XTest extension), with the window's pixels
read back from the server. The studio runs its own event loop, idle between inputs.

The studio is started with KINU_WINDOW_REPORT_DIR, so it keeps its accessibility tree (widgets
by name with their bounds), a line per drawn frame and its loop's sleeps in a folder of the
session's; and with the idle repaint made very long, so that anything shown only by it is not
shown at all.
"""
import ctypes
import ctypes.util
import hashlib
import json
import os
import shutil
import subprocess
import tempfile
import time

SCREEN = (1920, 1080)
START_TIMEOUT_S = 60
IDLE_REPAINT_MS = 600000
# How long after its start the studio may take to rewrite the preferences it was given.
PREFS_REWRITE_S = 5
# Where the preferences a studio wrote whole at its first start are kept for the sessions that
# follow (run_window_input.py sets it to its artefacts folder): a session given them starts as
# the studio's second start does, without the rewrite of a first start to wait for. None: each
# session waits for that rewrite.
whole_prefs_dir = None
# How long the studio may take to quit when asked to.
QUIT_TIMEOUT_S = 10
# The button of the question a quit with unsaved work asks.
UNSAVED_ON_EXIT = "Exit Without Saving"
# The first word of the client message the studio's report reads as a mark (window_report.hpp).
REPORT_MARK_WORD = 0x4B494E55
# How often a wait for a condition looks again.
POLL_S = 0.01
# How long the window must rest, with nothing drawn, for a settle.
QUIET_S = 0.4

_x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
_xtst = ctypes.cdll.LoadLibrary(ctypes.util.find_library("Xtst") or "libXtst.so.6")

_Window = ctypes.c_ulong
_Atom = ctypes.c_ulong


class _XImage(ctypes.Structure):
    pass


class _ImageFuncs(ctypes.Structure):
    _fields_ = [("create_image", ctypes.c_void_p),
                ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(_XImage))),
                ("get_pixel", ctypes.c_void_p), ("put_pixel", ctypes.c_void_p),
                ("sub_image", ctypes.c_void_p), ("add_pixel", ctypes.c_void_p)]


_XImage._fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                    ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                    ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                    ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                    ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                    ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                    ("obdata", ctypes.c_void_p), ("f", _ImageFuncs)]

_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XDefaultRootWindow.restype = _Window
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XInternAtom.restype = _Atom
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XQueryTree.argtypes = [ctypes.c_void_p, _Window, ctypes.POINTER(_Window), ctypes.POINTER(_Window),
                            ctypes.POINTER(ctypes.POINTER(_Window)), ctypes.POINTER(ctypes.c_uint)]
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, _Window, _Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int,
                                    _Atom, ctypes.POINTER(_Atom), ctypes.POINTER(ctypes.c_int),
                                    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                    ctypes.POINTER(ctypes.POINTER(ctypes.c_ubyte))]
_x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, _Window, _Window, ctypes.c_int, ctypes.c_int,
                                       ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                       ctypes.POINTER(_Window)]
_x11.XGetImage.restype = ctypes.POINTER(_XImage)
_x11.XGetImage.argtypes = [ctypes.c_void_p, _Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                           ctypes.c_ulong, ctypes.c_int]
_x11.XGetGeometry.argtypes = [ctypes.c_void_p, _Window, ctypes.POINTER(_Window), ctypes.POINTER(ctypes.c_int),
                              ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint),
                              ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint)]
_x11.XStringToKeysym.restype = ctypes.c_ulong
_x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
_x11.XKeysymToKeycode.restype = ctypes.c_ubyte
_x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_x11.XResizeWindow.argtypes = [ctypes.c_void_p, _Window, ctypes.c_uint, ctypes.c_uint]
_x11.XMoveWindow.argtypes = [ctypes.c_void_p, _Window, ctypes.c_int, ctypes.c_int]
_x11.XSendEvent.argtypes = [ctypes.c_void_p, _Window, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
_x11.XCreateSimpleWindow.restype = _Window
_x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, _Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
_x11.XDeleteProperty.argtypes = [ctypes.c_void_p, _Window, _Atom]
_x11.XSelectInput.argtypes = [ctypes.c_void_p, _Window, ctypes.c_long]
_x11.XPending.argtypes = [ctypes.c_void_p]
_x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
_xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
_xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
_xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

# Windows come and go while the tree is walked: an error on one that went is no failure.
_ErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_ignore_errors = _ErrorHandler(lambda display, event: 0)
_x11.XSetErrorHandler.argtypes = [_ErrorHandler]
_x11.XSetErrorHandler.restype = ctypes.c_void_p
_x11.XSetErrorHandler(_ignore_errors)

class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", _Window), ("message_type", _Atom), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


_CLIENT_MESSAGE = 33
_SUBSTRUCTURE_NOTIFY = 1 << 19
_SUBSTRUCTURE_NOTIFY_AND_REDIRECT = (1 << 19) | (1 << 20)
_NET_WM_STATE_REMOVE, _NET_WM_STATE_ADD = 0, 1

_ALL_PLANES = 0xFFFFFFFF
_Z_PIXMAP = 2
_ANY_PROPERTY_TYPE = 0

# The wheel's notches are buttons 4 to 7 to the X server.
BUTTONS = {"left": 1, "middle": 2, "right": 3, "wheel_up": 4, "wheel_down": 5, "wheel_left": 6, "wheel_right": 7}


class Failure(Exception):
    pass


class Picture:
    """Pixels of a rectangle of the window: rows top to bottom, BGRX bytes as the server gives them."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def __eq__(self, other):
        return (self.width, self.height, self.data) == (other.width, other.height, other.data)

    def rgb(self, x, y):
        i = (y * self.width + x) * 4
        return self.data[i + 2], self.data[i + 1], self.data[i]

    def differing_box(self, other):
        """The smallest box (x0, y0, x1, y1) holding every pixel that differs, or None."""
        if self == other:
            return None
        rows = [y for y in range(self.height) if self._row(y) != other._row(y)]
        stride = self.width * 4
        xs = []
        for y in rows:
            a, b = self._row(y), other._row(y)
            first = next(i for i in range(0, stride, 4) if a[i:i + 4] != b[i:i + 4])
            last = next(i for i in range(stride - 4, -1, -4) if a[i:i + 4] != b[i:i + 4])
            xs += [first // 4, last // 4]
        return min(xs), rows[0], max(xs) + 1, rows[-1] + 1

    def without(self, boxes):
        """A copy with the pixels of each box (x0, y0, x1, y1) made black."""
        data = bytearray(self.data)
        stride = self.width * 4
        for x0, y0, x1, y1 in boxes:
            x0, x1 = max(0, int(x0)), min(self.width, int(x1))
            for y in range(max(0, int(y0)), min(self.height, int(y1))):
                data[y * stride + x0 * 4:y * stride + x1 * 4] = bytes(4 * max(0, x1 - x0))
        return Picture(self.width, self.height, bytes(data))

    def _row(self, y):
        stride = self.width * 4
        return self.data[y * stride:(y + 1) * stride]

    def save_png(self, path):
        import struct
        import zlib
        # BGRX to RGB a channel at a time, then each row behind its filter byte (none).
        rgb = bytearray(self.width * self.height * 3)
        for to, of in ((0, 2), (1, 1), (2, 0)):
            rgb[to::3] = self.data[of::4]
        stride = self.width * 3
        raw = b"".join(b"\0" + bytes(rgb[y * stride:(y + 1) * stride]) for y in range(self.height))

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def _whole_prefs_file(program, workspace):
    """Where the preferences this build of `program` wrote at a first start in `workspace` are kept,
    if anywhere."""
    if not whole_prefs_dir:
        return None
    try:
        st = os.stat(program)
    except OSError:
        return None
    os.makedirs(whole_prefs_dir, exist_ok=True)
    build = "%s-%d-%d-%s" % (os.path.realpath(program), st.st_mtime_ns, st.st_size, workspace)
    return os.path.join(whole_prefs_dir, "prefs-%s.json" % hashlib.sha256(build.encode()).hexdigest()[:16])


def _whole_prefs(path):
    """The preferences kept at `path`, if the studio wrote them."""
    try:
        with open(path, encoding="utf-8") as f:
            value = json.load(f)
    except (OSError, ValueError):
        return None
    return value if isinstance(value, dict) and "written_by" in value else None


class Session:
    """Xvfb, a window manager and the studio; `close` ends all three."""

    def __init__(self, program, workspace="modern", args=(), prefs=None, keep=None, geometry=None, env=None,
                 state=None):
        """`geometry`: (x, y, width, height, maximised) kept in the window state the studio starts with;
        `state`: instead, a function that puts what it likes at the window state's path;
        `env`: more of the studio's environment."""
        self.work = tempfile.mkdtemp(prefix="kinu-window-")
        self.geometry = geometry
        self.state = state
        self.extra_env = env or {}
        self.keep = keep
        self.procs = []
        self.display = None
        self.pinging = None
        self.pings = 0
        self.marks = 0
        try:
            self._start_server()
            self._start_window_manager()
            self._start_studio(program, workspace, list(args), prefs or {}, first=True)
        except BaseException:
            self.close()
            raise

    # --- start and stop

    def _start_server(self):
        read_end, write_end = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                   "%dx%dx24" % SCREEN, "-nolisten", "tcp"],
                                  pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        self.procs.append(server)
        number = b""
        with os.fdopen(read_end, "rb") as f:
            while not number.endswith(b"\n"):
                byte = f.read(1)
                if not byte:
                    raise Failure("the virtual display did not start")
                number += byte
        self.name = ":" + number.decode().strip()
        self.display = _x11.XOpenDisplay(self.name.encode())
        if not self.display:
            raise Failure("cannot open the display " + self.name)
        self.root = _x11.XDefaultRootWindow(self.display)

    def _start_window_manager(self):
        env = dict(os.environ, DISPLAY=self.name)
        self.procs.append(subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        check = self._atom("_NET_SUPPORTING_WM_CHECK")
        self._until(lambda: self._property(self.root, check) is not None, "the window manager did not start")
        # Never mapped: the window manager only answers for it.
        self.asking_window = _x11.XCreateSimpleWindow(self.display, self.root, 0, 0, 1, 1, 0, 0, 0)

    def _start_studio(self, program, workspace, args, prefs, first):
        self.start_args = (program, workspace, args, prefs)
        config = os.path.join(self.work, "config")
        data = os.path.join(self.work, "data")
        self.report = os.path.join(self.work, "report")
        self._loop_read, self._loop_entries = 0, []
        shutil.rmtree(self.report, ignore_errors=True)
        for d in (config, data, self.report):
            os.makedirs(d, exist_ok=True)
        # Only a start given no preferences of its case's own keeps or takes the whole ones: the
        # case's would stay in them, or could make the studio rewrite them.
        kept = _whole_prefs_file(program, workspace) if first and not prefs else None
        whole = _whole_prefs(kept) if kept else None
        if first:
            with open(os.path.join(config, "prefs.json"), "w", encoding="utf-8") as f:
                json.dump(dict(whole or {}, **{"workspace": workspace, "workspace_settled": True, "show_home": False},
                               **prefs), f)
        self.state_file = os.path.join(config, "window_state.ron")
        if first and self.geometry:
            x, y, w, h, maximised = self.geometry
            with open(self.state_file, "w", encoding="utf-8") as f:
                f.write("[KinuWindow][Main]\nPos=%d,%d\nSize=%d,%d\nMaximized=%d\n" % (x, y, w, h, int(maximised)))
        if first and self.state:
            self.state(self.state_file)
        env = dict(os.environ, DISPLAY=self.name, KINU_CONFIG_DIR=config, KINU_DATA_DIR=data, KINU_NO_AUDIO="1",
                   KINU_IDLE_REPAINT_MS=str(IDLE_REPAINT_MS), KINU_WINDOW_REPORT_DIR=self.report, **self.extra_env)
        env.pop("WAYLAND_DISPLAY", None)
        command = [program] + args
        program_env = os.environ.get("KINU_PROGRAM_ENVIRONMENT")
        if program_env:
            command = ["env", program_env] + command
        self.studio = subprocess.Popen(command, cwd=self.work, env=env, stdout=subprocess.DEVNULL,
                                       stderr=open(os.path.join(self.work, "stderr.txt"), "wb"))
        self.procs.append(self.studio)
        self._until(lambda: self._find_window() is not None, "the studio's window did not appear")
        self.window = self._find_window()
        self._until(lambda: self.tree() is not None and self.canvas(required=False),
                    "the studio did not draw its canvas")
        # The studio rewrites preferences that lack what this version writes a moment after its
        # first frame, with a frame of its own: a case begins after that. Preferences it wrote
        # itself it leaves as they are.
        prefs_file = os.path.join(config, "prefs.json")
        if first and whole is None:
            deadline = time.monotonic() + PREFS_REWRITE_S
            while time.monotonic() < deadline and not self._prefs_rewritten(prefs_file):
                time.sleep(POLL_S)
            if kept and self._prefs_rewritten(prefs_file):
                shutil.copyfile(prefs_file, kept + ".%d" % os.getpid())
                os.replace(kept + ".%d" % os.getpid(), kept)
        # The window manager's last words on a new window (its place, focus, state) are drawn too.
        self.rest()

    @staticmethod
    def _prefs_rewritten(path):
        try:
            with open(path, encoding="utf-8") as f:
                return "written_by" in json.load(f)
        except (OSError, ValueError):
            return False

    def close(self):
        if self.pinging:
            _x11.XCloseDisplay(self.pinging)
            self.pinging = None
        if self.display:
            _x11.XCloseDisplay(self.display)
            self.display = None
        studio = getattr(self, "studio", None)
        if studio in self.procs and studio.poll() is None:
            self._end_studio()
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        self.procs = []
        if self.keep:
            shutil.rmtree(self.keep, ignore_errors=True)
            shutil.copytree(self.work, self.keep)
        shutil.rmtree(self.work, ignore_errors=True)

    def restart(self):
        """Starts the studio again after it quit, with the preferences and window state it left."""
        self.procs.remove(self.studio)
        self._start_studio(*self.start_args, first=False)

    def start_fresh(self, geometry=None, state=None):
        """Ends the studio and starts another as a new session starts its own (`geometry` and
        `state` as there), with fresh preferences and data, on the same display and window manager."""
        self._end_studio()
        self.procs.remove(self.studio)
        for d in ("config", "data"):
            shutil.rmtree(os.path.join(self.work, d), ignore_errors=True)
        self.geometry, self.state = geometry, state
        self._start_studio(*self.start_args, first=True)

    def quit(self, timeout_s=QUIT_TIMEOUT_S):
        """Quits the studio from the keyboard (Ctrl+Q), as a person does, and waits for it to end."""
        self.keys("+Control_L", "q", "-Control_L")
        deadline = time.monotonic() + timeout_s
        while self.studio.poll() is None:
            if time.monotonic() > deadline:
                raise Failure("the studio did not quit within %d s of Ctrl+Q" % timeout_s)
            time.sleep(POLL_S)
        if self.studio.returncode != 0:
            raise Failure("the studio quit with status %d" % self.studio.returncode)

    def kill(self):
        """Ends the studio at once, as a crash or a power cut does: nothing of it runs after."""
        self.studio.kill()
        self.studio.wait()

    def _end_studio(self):
        """Asks the studio to quit as the window's close does. With unsaved work it asks what to do
        with it instead: no case saves, so it is killed as soon as the question is shown."""
        self.studio.terminate()
        deadline = time.monotonic() + QUIT_TIMEOUT_S
        while time.monotonic() < deadline:
            if self.studio.poll() is not None:
                return
            if self.find(UNSAVED_ON_EXIT, required=False):
                break
            time.sleep(POLL_S)
        self.studio.kill()
        self.studio.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # --- what the studio reports

    def tree(self):
        try:
            with open(os.path.join(self.report, "access.json"), encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError):
            return None

    def nodes(self, tree=None):
        stack = [tree or self.tree() or {}]
        while stack:
            node = stack.pop()
            yield node
            stack.extend(reversed(node.get("children", [])))

    def find(self, name, role=None, required=True):
        """The first node named `name` (or a label reading it), with its bounds in window pixels."""
        for node in self.nodes():
            text = node.get("name") if node.get("role") != "label" else node.get("value")
            if text == name and (role is None or node.get("role") == role):
                return node
        if required:
            raise Failure("no widget %r%s in the accessibility tree" % (name, " (%s)" % role if role else ""))
        return None

    def canvas(self, required=True):
        for node in self.nodes():
            if node.get("role") == "canvas":
                return node
        if required:
            raise Failure("no canvas in the accessibility tree")
        return None

    def settled_find(self, name, timeout_s=30):
        """A widget named `name` once the window has settled with it at the same place twice over:
        a window's first frame measures it, and a loaded machine may draw the next one late."""
        last = None
        deadline = time.monotonic() + timeout_s
        while time.monotonic() < deadline:
            self.settle()
            node = self.find(name, required=False)
            if node is not None and last is not None and node["bounds"] == last["bounds"]:
                return node
            last = node
        raise Failure("no settled widget %r within %d s" % (name, timeout_s))

    def frames(self):
        """The frames drawn so far: (seconds since start, 'woken' or 'settle')."""
        try:
            with open(os.path.join(self.report, "frames.log"), encoding="utf-8") as f:
                return [(float(t), kind) for t, kind in (line.split() for line in f if line.strip())]
        except OSError:
            return []

    def wait_for(self, ready, what, timeout_s=30):
        """Waits until `ready()` holds, as the window shows it (a slow machine draws late)."""
        deadline = time.monotonic() + timeout_s
        while time.monotonic() < deadline:
            if self.studio_exited():
                raise Failure("%s: the studio exited with %d" % (what, self.studio.returncode))
            value = ready()
            if value:
                return value
            time.sleep(POLL_S)
        raise Failure("%s within %d s" % (what, timeout_s))

    def settle(self, quiet_s=QUIET_S, timeout_s=20):
        """Waits until the studio has drawn everything sent to it so far and sleeps with nothing to
        draw for at least `quiet_s` unless input comes: a mark sent now comes to the studio after
        every earlier event of the session's, and the studio reports it and its sleeps after its
        drawing is at the X server (loop.log, window_report.hpp)."""
        self.marks += 1
        mark, first = self.marks, len(self._loop())
        self._send_mark(mark)
        deadline = time.monotonic() + timeout_s
        while time.monotonic() < deadline:
            if self.studio_exited():
                raise Failure("settling: the studio exited with %d" % self.studio.returncode)
            entries = self._loop()
            if any(e[0] == "mark" and e[1] == mark for e in entries[first:]):
                kind, _, at, until = entries[-1]
                asleep = kind == "sleep" or (kind == "mark" and until is not None)
                if asleep and until - at >= quiet_s and time.monotonic() < until:
                    return len(self.frames())
            time.sleep(POLL_S)
        raise Failure("the studio kept drawing frames for %d s" % timeout_s)

    def rest(self, quiet_s=QUIET_S, timeout_s=20):
        """`settle` after what the window manager does on its own to the studio's window (its
        place, focus and state after a start, a move or a maximise) has come to the studio too."""
        self.window_manager_done(timeout_s)
        return self.settle(quiet_s, timeout_s)

    def window_manager_done(self, timeout_s=20):
        """Waits until the window manager has handled every event it had before this call: it
        answers a request for a window's frame extents in turn, after them, and what it sent the
        studio for them comes to the studio before anything sent after this call."""
        extents = self._atom("_NET_FRAME_EXTENTS")
        _x11.XDeleteProperty(self.display, self.asking_window, extents)
        event = self._client_message(self.asking_window, "_NET_REQUEST_FRAME_EXTENTS")
        _x11.XSendEvent(self.display, self.root, 0, _SUBSTRUCTURE_NOTIFY_AND_REDIRECT, ctypes.byref(event))
        _x11.XSync(self.display, 0)
        self._until(lambda: self._property(self.asking_window, extents) is not None,
                    "the window manager did not answer", timeout_s)

    def _client_message(self, window, message_type, *words):
        """A client message of 32-bit words about `window`."""
        event = _ClientMessage()
        event.type = _CLIENT_MESSAGE
        event.window = window
        event.message_type = self._atom(message_type)
        event.format = 32
        for i, word in enumerate(words):
            event.data[i] = word
        return event

    def _send_mark(self, number):
        event = self._client_message(self.window, "_KINU_REPORT_MARK", REPORT_MARK_WORD, number)
        # No event mask: the event goes to the client that made the window, the studio.
        _x11.XSendEvent(self.display, self.window, 0, 0, ctypes.byref(event))
        _x11.XSync(self.display, 0)

    def _loop(self):
        """The loop's report so far: ("sleep", None, at, until) and ("mark", number, at, until or
        None), in CLOCK_MONOTONIC seconds, read on from where the last call stopped."""
        try:
            with open(os.path.join(self.report, "loop.log"), "rb") as f:
                f.seek(self._loop_read)
                text = f.read()
        except OSError:
            return self._loop_entries
        complete = text[:text.rfind(b"\n") + 1]  # a line being written waits for the next call
        self._loop_read += len(complete)
        for line in complete.decode().splitlines():
            words = line.split()
            if words[0] == "sleep":
                self._loop_entries.append(("sleep", None, float(words[1]), float(words[2])))
            else:
                until = float(words[4]) if len(words) > 4 and words[3] == "asleep" else None
                self._loop_entries.append(("mark", int(words[1]), float(words[2]), until))
        return self._loop_entries

    def ping(self, timeout_s):
        """Seconds the studio took to answer a ping as the window manager sends it (_NET_WM_PING:
        the client sends the message back to the root window), or None when no answer came within
        `timeout_s`. Answers are read on a connection of their own, which selects only what is sent
        to the root window's children, so the session's own events are left as they are."""
        if not self.pinging:
            self.pinging = _x11.XOpenDisplay(self.name.encode())
            if not self.pinging:
                raise Failure("cannot open the display " + self.name + " for pings")
            _x11.XSelectInput(self.pinging, self.root, _SUBSTRUCTURE_NOTIFY)
            _x11.XSync(self.pinging, 0)
        self.pings += 1
        stamp = self.pings
        protocols, ping = self._atom("WM_PROTOCOLS"), self._atom("_NET_WM_PING")
        event = self._client_message(self.window, "WM_PROTOCOLS", ping, stamp, self.window)
        sent = time.monotonic()
        _x11.XSendEvent(self.pinging, self.window, 0, 0, ctypes.byref(event))
        _x11.XSync(self.pinging, 0)
        answer = _ClientMessage()
        while time.monotonic() - sent < timeout_s:
            while _x11.XPending(self.pinging):
                _x11.XNextEvent(self.pinging, ctypes.byref(answer))
                if (answer.type == _CLIENT_MESSAGE and answer.message_type == protocols and answer.data[0] == ping
                        and answer.data[1] == stamp):
                    return time.monotonic() - sent
            time.sleep(POLL_S)
        return None

    def resident_bytes(self):
        """The studio's resident memory, or None once it has ended."""
        try:
            with open("/proc/%d/status" % self.studio.pid, encoding="ascii") as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        return int(line.split()[1]) * 1024
        except (OSError, ValueError):
            return None
        return None

    def error_output(self):
        """What the studio has written to its standard error so far."""
        try:
            with open(os.path.join(self.work, "stderr.txt"), encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    # --- input through the X server

    def move(self, x, y):
        """Moves the pointer to window pixel (x, y)."""
        rx, ry = self._to_root(x, y)
        _xtst.XTestFakeMotionEvent(self.display, -1, rx, ry, 0)
        _x11.XSync(self.display, 0)

    def move_on_screen(self, x, y):
        """Moves the pointer to screen pixel (x, y)."""
        _xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        _x11.XSync(self.display, 0)

    def button(self, pressed, button="left"):
        _xtst.XTestFakeButtonEvent(self.display, BUTTONS[button], 1 if pressed else 0, 0)
        _x11.XSync(self.display, 0)

    def click(self, x, y, button="left", count=1, gap_s=0.08):
        self.move(x, y)
        for i in range(count):
            if i:
                time.sleep(gap_s)
            self.button(True, button)
            self.button(False, button)

    def drag(self, points, step_s=0.02):
        self.move(*points[0])
        self.button(True)
        for p in points[1:]:
            time.sleep(step_s)
            self.move(*p)
        time.sleep(step_s)
        self.button(False)

    def keys(self, *events, gap_s=0.0):
        """Sends key events in order, all at once unless `gap_s` is given: ("+Control_L", "a", "-Control_L")
        presses with "+", releases with "-", and taps (press and release) otherwise."""
        for e in events:
            if e[0] in "+-" and len(e) > 1:
                self._key(e[1:], e[0] == "+", flush=gap_s > 0)
            else:
                self._key(e, True, flush=False)
                self._key(e, False, flush=gap_s > 0)
            if gap_s:
                time.sleep(gap_s)
        _x11.XSync(self.display, 0)

    def _key(self, name, pressed, flush):
        code = _x11.XKeysymToKeycode(self.display, _x11.XStringToKeysym(name.encode()))
        if not code:
            raise Failure("no key code for " + name)
        _xtst.XTestFakeKeyEvent(self.display, code, 1 if pressed else 0, 0)
        if flush:
            _x11.XFlush(self.display)

    # --- the window, through the window manager

    def resize(self, width, height):
        """Asks for a new inner size, as a person's drag of the window's edge ends with."""
        _x11.XResizeWindow(self.display, self.window, width, height)
        _x11.XSync(self.display, 0)

    def move_to(self, x, y):
        """Asks for the window's frame to go to (x, y) on the screen."""
        _x11.XMoveWindow(self.display, self.window, x, y)
        _x11.XSync(self.display, 0)

    def maximise(self, on=True):
        """Maximises the window, or restores it, through the window manager (_NET_WM_STATE)."""
        event = self._client_message(self.window, "_NET_WM_STATE", _NET_WM_STATE_ADD if on else _NET_WM_STATE_REMOVE,
                                     self._atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                                     self._atom("_NET_WM_STATE_MAXIMIZED_HORZ"),
                                     1)  # from an application
        _x11.XSendEvent(self.display, self.root, 0, _SUBSTRUCTURE_NOTIFY_AND_REDIRECT, ctypes.byref(event))
        _x11.XSync(self.display, 0)

    def maximised(self):
        state = self._atom("_NET_WM_STATE")
        wanted = {self._atom("_NET_WM_STATE_MAXIMIZED_VERT"), self._atom("_NET_WM_STATE_MAXIMIZED_HORZ")}
        return wanted <= set(self._atoms(self.window, state))

    def shown(self):
        """Whether the window manager shows the window: on the current desktop and not iconified."""
        desktop = self._property(self.window, self._atom("_NET_WM_DESKTOP"))
        current = self._property(self.root, self._atom("_NET_CURRENT_DESKTOP"))
        hidden = self._atom("_NET_WM_STATE_HIDDEN") in self._atoms(self.window, self._atom("_NET_WM_STATE"))
        return not hidden and (desktop is None or current is None or desktop in (current, 0xFFFFFFFF))

    def position(self):
        """The window's inner top-left corner on the screen."""
        return self._to_root(0, 0)

    def wait_size(self, size, timeout_s=10):
        what = "the window did not come to %dx%d" % tuple(size)
        try:
            self.wait_for(lambda: self.size() == tuple(size), what, timeout_s)
        except Failure as e:
            raise Failure("%s (%dx%d)" % ((e,) + self.size()))

    # --- the window's pixels

    def picture(self, box=None):
        x0, y0, x1, y1 = box or (0, 0) + self.size()
        image = _x11.XGetImage(self.display, self.window, x0, y0, x1 - x0, y1 - y0, _ALL_PLANES, _Z_PIXMAP)
        if not image:
            raise Failure("cannot read the window's pixels")
        try:
            img = image.contents
            if img.bits_per_pixel != 32:
                raise Failure("%d bits a pixel" % img.bits_per_pixel)
            row = img.width * 4
            data = bytes(ctypes.string_at(img.data, img.bytes_per_line * img.height))
            if img.bytes_per_line != row:
                data = b"".join(data[y * img.bytes_per_line:y * img.bytes_per_line + row] for y in range(img.height))
            # The fourth byte of each pixel is padding, whatever the server leaves there.
            data = bytearray(data)
            data[3::4] = bytes(len(data) // 4)
            return Picture(img.width, img.height, bytes(data))
        finally:
            image.contents.f.destroy_image(image)

    def size(self):
        root, x, y = _Window(), ctypes.c_int(), ctypes.c_int()
        w, h, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
        _x11.XGetGeometry(self.display, self.window, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                          ctypes.byref(w), ctypes.byref(h), ctypes.byref(border), ctypes.byref(depth))
        return w.value, h.value

    # --- X helpers

    def _atom(self, name):
        return _x11.XInternAtom(self.display, name.encode(), 0)

    def _property(self, window, atom):
        actual = _Atom()
        fmt = ctypes.c_int()
        count = ctypes.c_ulong()
        after = ctypes.c_ulong()
        data = ctypes.POINTER(ctypes.c_ubyte)()
        if _x11.XGetWindowProperty(self.display, window, atom, 0, 1, 0, _ANY_PROPERTY_TYPE, ctypes.byref(actual),
                                   ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after),
                                   ctypes.byref(data)) != 0:
            return None
        try:
            if not data or count.value == 0:
                return None
            return ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0] if fmt.value == 32 else bytes(data[:count.value])
        finally:
            if data:
                _x11.XFree(data)

    def _atoms(self, window, atom):
        actual = _Atom()
        fmt = ctypes.c_int()
        count = ctypes.c_ulong()
        after = ctypes.c_ulong()
        data = ctypes.POINTER(ctypes.c_ubyte)()
        if _x11.XGetWindowProperty(self.display, window, atom, 0, 64, 0, _ANY_PROPERTY_TYPE, ctypes.byref(actual),
                                   ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after),
                                   ctypes.byref(data)) != 0:
            return []
        try:
            if not data or fmt.value != 32:
                return []
            values = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))
            return [values[i] for i in range(count.value)]
        finally:
            if data:
                _x11.XFree(data)

    def _children(self, window):
        root, parent = _Window(), _Window()
        children = ctypes.POINTER(_Window)()
        count = ctypes.c_uint()
        if not _x11.XQueryTree(self.display, window, ctypes.byref(root), ctypes.byref(parent),
                               ctypes.byref(children), ctypes.byref(count)):
            return []
        try:
            return [children[i] for i in range(count.value)]
        finally:
            if children:
                _x11.XFree(children)

    def _find_window(self):
        pid_atom = self._atom("_NET_WM_PID")
        stack = [self.root]
        while stack:
            w = stack.pop()
            if self._property(w, pid_atom) == self.studio.pid:
                return w
            stack.extend(self._children(w))
        return None

    def _to_root(self, x, y):
        rx, ry = ctypes.c_int(), ctypes.c_int()
        child = _Window()
        _x11.XTranslateCoordinates(self.display, self.window, self.root, int(x), int(y), ctypes.byref(rx),
                                   ctypes.byref(ry), ctypes.byref(child))
        return rx.value, ry.value

    def _until(self, ready, message, timeout_s=START_TIMEOUT_S):
        deadline = time.monotonic() + timeout_s
        while time.monotonic() < deadline:
            if self.studio_exited():
                raise Failure(message + ": the studio exited with %d" % self.studio.returncode)
            if ready():
                return
            time.sleep(POLL_S)
        raise Failure(message + " within %d s" % timeout_s)

    def studio_exited(self):
        studio = getattr(self, "studio", None)
        return studio is not None and studio.poll() is not None


def center(node):
    left, top, right, bottom = node["bounds"]
    return (left + right) / 2, (top + bottom) / 2
