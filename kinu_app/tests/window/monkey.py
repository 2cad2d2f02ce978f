#!/usr/bin/env python3
"""Random input from a seed, sent through the X server under the window manager as the window
cases send it (xsession.py): clicks, double and right clicks, drags that end anywhere, the wheel,
the keymap's shortcuts, typing into fields, menus, dialogs opened and closed, zoom to both limits,
window sizes, in either workspace, on a project holding a layer of every kind. Every few seconds
it checks that the studio lives, answers the window manager's ping within PING_ANSWER_S, keeps its
resident memory under a cap, and shows no notice of an internal error; on a failure it prints the
seed and the input log, which --replay sends again event for event.

The input a seed gives depends on the seed, the window's layout at the start (the same for a build
and workspace) and the sizes the window manager gives the window, never on what the studio shows
meanwhile: the same seed sends the same input.

The studio's file chooser is a child program it waits for; a stand-in on its search path answers
at once instead (a project to open is the fixture, a project to save goes to the session's folder,
anything else is cancelled), so no dialog window ever blocks it.

usage: monkey.py PROGRAM --case NAME [OPTIONS]
       monkey.py PROGRAM --seed N [--seconds S] [--workspace modern|classic] [OPTIONS]
       monkey.py PROGRAM --hours H [--seconds-per-seed S] [--first-seed N] [OPTIONS]
       monkey.py PROGRAM --replay LOG [OPTIONS]
       monkey.py --list
OPTIONS: --artefacts DIR (input logs, pictures), --memory-growth-mb MB, --ping-s S
"""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import traceback

sys.dont_write_bytecode = True  # the source tree stays as checked out
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import monkey_fixture  # noqa: E402
import xsession  # noqa: E402
from xsession import Failure, center  # noqa: E402

# How often the studio is checked, and how long it may take to answer a ping.
CHECK_EVERY_S = 3.0
PING_ANSWER_S = 2.0
# How far the resident memory may grow over what it was once the fixture was shown.
MEMORY_GROWTH_MB = 1024
# How often the memory is read between checks: a fault that takes memory fast is stopped before
# it takes the machine's.
MEMORY_READ_EVERY_S = 0.1
# Texts of the studio's notices and reports that say something inside it failed.
INTERNAL_ERROR_SIGNS = ("Please report this", "internal error", "crashed internally", "render ahead of frame",
                        "Velmora Zizuvora: fatal signal", "AddressSanitizer", "LeakSanitizer",
                        "UndefinedBehaviorSanitizer", "runtime error:", "ThreadSanitizer")
# How long gdb may take to read a studio's stack that did not answer.
GDB_TIMEOUT_S = 60
# How many lines of the input log a failure prints (the whole log goes to the artefacts).
LOG_TAIL_LINES = 80
# The pause after each action, as a quick hand leaves between them.
PAUSE_S = (0.02, 0.12)
# Window sizes asked for (the studio keeps to its least size) and places of the frame.
SIZE_RANGE = ((700, 1900), (450, 1040))
PLACE_RANGE = ((0, 300), (0, 150))
# Menus: how far below and right of its title a menu's rows lie.
MENU_REACH = (260, 420)
MENU_TITLES = ("File", "Edit", "View", "Insert", "Modify", "Commands", "Control", "Window", "Help")
FIELD_ROLES = ("text_input", "spin_button", "slider", "combo_box", "check_box", "color_well")
WIDGET_ROLES = FIELD_ROLES + ("button", "disclosure_triangle")
# Typed into fields: ordinary values, extremes and nonsense.
TYPED = ("0", "1", "-1", "12", "100", "250", "99999", "-99999", "1e9", "0.001", "3.5", "abc", "", "%", "24",
         "16384", "16385", "-0", "..", "Layer 9", "x1")

# The keymap's shortcuts, as X key names under their modifiers. Left out: Ctrl+Q, which quits
# (a quit from a menu is still possible, and the studio is then started again), and the window
# manager's own keys (Alt+F4, Alt+Tab, Ctrl+Alt+arrows), which the studio never sees.
SHARED_SHORTCUTS = [
    ("Control_L", "n"), ("Control_L", "o"), ("Control_L", "s"), ("Control_L", "Shift_L", "s"),
    ("Control_L", "w"), ("Control_L", "z"), ("Control_L", "y"), ("Control_L", "a"), ("Control_L", "x"),
    ("Control_L", "c"), ("Control_L", "v"), ("Control_L", "Shift_L", "v"), ("Control_L", "Shift_L", "a"),
    ("Control_L", "d"), ("Delete",), ("BackSpace",), ("F5",), ("Shift_L", "F5"), ("Shift_L", "F6"),
    ("F6",), ("F7",), ("Control_L", "Alt_L", "c"), ("Control_L", "Alt_L", "x"), ("Control_L", "Alt_L", "v"),
    ("Control_L", "Alt_L", "a"), ("Return",), ("period",), ("comma",), ("Alt_L", "period"), ("Alt_L", "comma"),
    ("F8",), ("Control_L", "F8"), ("Control_L", "e"), ("Control_L", "equal"), ("Control_L", "plus"),
    ("Control_L", "minus"), ("Control_L", "1"), ("Control_L", "0"), ("Control_L", "Shift_L", "Up"),
    ("Control_L", "Up"), ("Control_L", "Down"), ("Control_L", "Shift_L", "Down"), ("Control_L", "r"),
    ("Control_L", "j"), ("Control_L", "u"), ("x",), ("d",), ("bracketleft",), ("bracketright",),
    ("Control_L", "Alt_L", "t"), ("Control_L", "F2"), ("Control_L", "F3"), ("Control_L", "l"),
    ("v",), ("a",), ("q",), ("b",), ("p",), ("n",), ("r",), ("o",), ("k",), ("i",), ("e",), ("h",), ("z",),
    ("Escape",), ("Tab",), ("space",), ("Left",), ("Right",), ("Up",), ("Down",),
]
SHORTCUTS = {
    "modern": SHARED_SHORTCUTS + [
        ("Control_L", "Shift_L", "z"), ("Home",), ("End",), ("Control_L", "Alt_L", "o"), ("Control_L", "Shift_L", "e"),
        ("Control_L", "Shift_L", "r"), ("y",)],
    "classic": SHARED_SHORTCUTS + [
        ("Alt_L", "k"), ("Alt_L", "j"), ("Alt_L", "BackSpace"), ("Shift_L", "t"), ("Shift_L", "y"),
        ("Shift_L", "comma"), ("Shift_L", "period"), ("Alt_L", "Shift_L", "o"), ("Control_L", "4"),
        ("Control_L", "8"), ("Control_L", "Alt_L", "Shift_L", "s"), ("Control_L", "Alt_L", "1"),
        ("Control_L", "Alt_L", "2"), ("Control_L", "Alt_L", "5"), ("Control_L", "Alt_L", "7"),
        ("Control_L", "Alt_L", "8"), ("Control_L", "Alt_L", "Shift_L", "r"), ("Control_L", "semicolon"),
        ("Control_L", "Alt_L", "semicolon"), ("Control_L", "Shift_L", "semicolon"), ("Alt_L", "Shift_L", "c"),
        ("Shift_L", "b"), ("Control_L", "Shift_L", "F9"), ("Control_L", "F9"), ("Control_L", "k"),
        ("Control_L", "i"), ("Control_L", "t"), ("y",)],
}
# The shortcuts that open a dialog (or the file chooser's stand-in).
DIALOG_SHORTCUTS = [("Control_L", "u"), ("Control_L", "j"), ("Control_L", "o"), ("Control_L", "Shift_L", "s"),
                    ("Control_L", "s"), ("Control_L", "r"), ("F8",), ("Control_L", "F8")]
# Tools chosen before a drag on the stage.
TOOL_KEYS = ("v", "a", "q", "b", "y", "p", "n", "r", "o", "k", "i", "e", "h", "z")

# The far brush dab: the view at its floor, a 6 x 4 px dab this far left of and above the canvas's middle.
FAR_DAB_OFFSET = (520, 290)
FAR_DAB_ZOOM_STEPS = 25
FAR_DAB_FLOOR = "Zoom 2%"
# How long the studio is watched after the dab, and how often.
FAR_DAB_WATCH_S = 6.0
FAR_DAB_CHECK_EVERY_S = 0.5

CHOOSER = r"""#!/bin/sh
# Stands in for the desktop's file chooser: answers at once and never shows a window.
printf '%s\n' "$*" >> "$KINU_MONKEY_DIALOGS"
case "$*" in
  *--save*)
    case "$*" in *'*.kinu'*) printf '%s\n' "$KINU_MONKEY_SAVE_AS"; exit 0 ;; esac
    exit 1 ;;
  *'*.kinu'*) printf '%s\n' "$KINU_MONKEY_OPEN"; exit 0 ;;
esac
exit 1
"""


class InputLog:
    """Every event sent, with its time since the run began: what --replay sends again."""

    def __init__(self, header):
        self.lines = ["# " + header]
        self.began = time.monotonic()
        self.events = 0
        self.actions = 0

    def event(self, text):
        self.events += 1
        self.lines.append("%.3f %s" % (time.monotonic() - self.began, text))

    def note(self, text):
        self.lines.append("%.3f # %s" % (time.monotonic() - self.began, text))

    def text(self):
        return "\n".join(self.lines) + "\n"


class Input:
    """The session's pointer, keys and window requests, each one written to the log."""

    def __init__(self, session, log):
        self.s, self.log = session, log

    def move(self, x, y):
        x, y = int(x), int(y)
        self.log.event("move %d %d" % (x, y))
        self.s.move(x, y)

    def button(self, pressed, button="left"):
        self.log.event("%s %s" % ("press" if pressed else "release", button))
        self.s.button(pressed, button)

    def click(self, x, y, button="left", count=1):
        self.move(x, y)
        for i in range(count):
            if i:
                time.sleep(0.08)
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

    def key(self, name, pressed):
        self.log.event("key %s%s" % ("+" if pressed else "-", name))
        self.s.keys(("+" if pressed else "-") + name)

    def chord(self, keys):
        """Modifiers held, the last key tapped, the modifiers let go in reverse."""
        for k in keys[:-1]:
            self.key(k, True)
        self.key(keys[-1], True)
        self.key(keys[-1], False)
        for k in reversed(keys[:-1]):
            self.key(k, False)

    def resize(self, width, height):
        self.log.event("resize %d %d" % (width, height))
        self.s.resize(width, height)

    def move_to(self, x, y):
        self.log.event("moveto %d %d" % (x, y))
        self.s.move_to(x, y)

    def maximise(self, on):
        self.log.event("maximise %d" % int(on))
        self.s.maximise(on)


def char_keys(c):
    """The key chord that types `c`."""
    names = {"-": "minus", ".": "period", ",": "comma", " ": "space", "%": ("Shift_L", "5")}
    if c in names:
        name = names[c]
        return name if isinstance(name, tuple) else (name,)
    if c.isupper():
        return ("Shift_L", c.lower())
    return (c,)


class Layout:
    """Where things are at the start, and where they go when the window changes size: a place on
    the right half of the window moves with its right edge, one on the lower half with its bottom."""

    def __init__(self, s):
        tree = s.tree()
        self.start_size = s.size()
        self.size = self.start_size
        canvas = s.canvas()
        self.stage = tuple(canvas["bounds"])
        windows = [n for n in tree.get("children", []) if n.get("role") == "window"]

        def holds(window, test):
            return any(test(n) for n in s.nodes(window))
        timeline = [w for w in windows if holds(w, lambda n: (n.get("name") or "").startswith("Current frame"))]
        self.timeline = tuple(timeline[0]["bounds"]) if timeline else self.stage
        self.menus = [tuple(n["bounds"]) for n in s.nodes(tree)
                      if n.get("role") == "button" and n.get("name") in MENU_TITLES and n["bounds"][1] < 24]
        self.panels = []
        for w in windows:
            x0, y0, x1, y1 = w["bounds"]
            if x1 - x0 < 40 or y1 - y0 < 40 or holds(w, lambda n: n.get("role") == "canvas"):
                continue
            if timeline and w is timeline[0]:
                continue
            self.panels.append((x0, y0, x1, y1))
        inside_stage = lambda b: b[0] >= self.stage[0] and b[2] <= self.stage[2] and b[1] >= self.stage[1] \
            and b[3] <= self.stage[3]  # noqa: E731
        self.fields = [center(n) for n in s.nodes(tree) if n.get("role") in FIELD_ROLES
                       and not inside_stage(n["bounds"])]
        self.widgets = [center(n) for n in s.nodes(tree) if n.get("role") in WIDGET_ROLES
                        and not inside_stage(n["bounds"]) and n["bounds"][1] >= 24]

    def resized(self, size):
        self.size = size

    def point(self, p):
        (w0, h0), (w, h) = self.start_size, self.size
        x, y = p
        return (x + (w - w0) if x > w0 / 2 else x, y + (h - h0) if y > h0 / 2 else y)

    def rect(self, r):
        x0, y0 = self.point(r[:2])
        x1, y1 = self.point(r[2:])
        w, h = self.size
        x0, y0, x1, y1 = max(0, x0), max(0, y0), min(w - 1, x1), min(h - 1, y1)
        return (x0, y0, max(x0 + 1, x1), max(y0 + 1, y1))


def interface_thread_stack(pid):
    """The call stack of the studio's first thread, which runs the window, where gdb can read it:
    what kept the window from answering. None without gdb."""
    gdb = shutil.which("gdb")
    if not gdb:
        return None
    try:
        done = subprocess.run([gdb, "-p", str(pid), "-batch", "-ex", "thread apply 1 bt 30"], capture_output=True,
                              text=True, timeout=GDB_TIMEOUT_S)
    except (OSError, subprocess.TimeoutExpired):
        return None
    return "\n".join(line for line in done.stdout.splitlines() if line.startswith("#")) or None


class Watch:
    """The checks: the studio lives, answers pings, keeps under the memory cap and reports no
    internal error. The memory is read on a thread of its own, which ends a studio over the cap
    at once."""

    def __init__(self, s, growth_mb, ping_s):
        self.s, self.ping_s = s, ping_s
        self.growth = growth_mb * 1024 * 1024
        self.fault = None
        self.hang = None
        self.slowest_ping, self.slowest_ping_at = 0.0, 0.0
        self.began = time.monotonic()
        self.stop = threading.Event()
        self.error_read = 0
        self.rebase()
        self.thread = threading.Thread(target=self._read_memory, daemon=True)
        self.thread.start()

    def rebase(self):
        """The cap from the memory of the studio just started."""
        self.start = self.s.resident_bytes() or 0
        self.peak = self.start
        self.cap = self.start + self.growth
        self.error_read = 0

    def _read_memory(self):
        while not self.stop.wait(MEMORY_READ_EVERY_S):
            rss = self.s.resident_bytes()
            if rss is None:
                continue
            self.peak = max(self.peak, rss)
            if rss > self.cap and self.fault is None:
                self.fault = "resident memory %d MB, over the cap of %d MB (%d MB at the start)" % (
                    rss >> 20, self.cap >> 20, self.start >> 20)
                self.s.kill()

    def close(self):
        self.stop.set()
        self.thread.join()

    def quick(self):
        if self.fault:
            raise Failure(self.fault)

    def check(self):
        self.quick()
        if self.s.studio_exited():
            code = self.s.studio.returncode
            raise Failure("the studio ended with %s" % ("signal %d" % -code if code < 0 else "status %d" % code))
        took = self.s.ping(self.ping_s)
        self.quick()
        if took is None:
            if self.s.studio_exited():
                return self.check()
            self.hang = interface_thread_stack(self.s.studio.pid)
            raise Failure("the studio did not answer the window manager's ping within %.1f s" % self.ping_s)
        if took > self.slowest_ping:
            self.slowest_ping, self.slowest_ping_at = took, time.monotonic() - self.began
        if not self.s.shown():
            raise Failure("the window manager no longer shows the studio's window (input went elsewhere)")
        errors = self.s.error_output()
        if len(errors) < self.error_read:
            self.error_read = 0
        fresh, self.error_read = errors[self.error_read:], len(errors)
        for line in fresh.splitlines():
            if any(sign in line for sign in INTERNAL_ERROR_SIGNS):
                raise Failure("the studio reported an internal error: " + line.strip())
        for node in self.s.nodes():
            for text in (node.get("name"), node.get("value")):
                if text and any(sign in text for sign in INTERNAL_ERROR_SIGNS):
                    raise Failure("the window shows an internal error: " + text.strip())

    def summary(self):
        return "memory %d MB at the start, %d MB at most; slowest ping %.2f s, %.0f s in" % (
            self.start >> 20, self.peak >> 20, self.slowest_ping, self.slowest_ping_at)


class Monkey:
    """The actions, each drawn with its weight, and everything in them drawn from the seed."""

    def __init__(self, s, rng, inp, layout, workspace):
        self.s, self.rng, self.inp, self.layout, self.workspace = s, rng, inp, layout, workspace
        self.actions = [(30, self.on_stage), (15, self.on_timeline), (12, self.on_widget), (8, self.type_into_field),
                        (10, self.menu), (12, self.shortcut), (2, self.zoom_to_limit), (3, self.window_size),
                        (3, self.dialog), (5, self.escape)]
        self.total = sum(w for w, _ in self.actions)

    def step(self):
        pick = self.rng.uniform(0, self.total)
        for weight, action in self.actions:
            pick -= weight
            if pick <= 0:
                break
        self.inp.log.note(action.__name__)
        self.inp.log.actions += 1
        action()
        time.sleep(self.rng.uniform(*PAUSE_S))

    # --- places

    def inside(self, rect, margin=2):
        x0, y0, x1, y1 = self.layout.rect(rect)
        return (self.rng.uniform(x0 + margin, max(x0 + margin, x1 - margin)),
                self.rng.uniform(y0 + margin, max(y0 + margin, y1 - margin)))

    def anywhere(self, beyond=40):
        w, h = self.layout.size
        return self.rng.uniform(-beyond, w + beyond), self.rng.uniform(-beyond, h + beyond)

    def drag_from(self, start):
        """A drag from `start` through a few points, ending near it, anywhere in the window or past its edge."""
        how = self.rng.random()
        if how < 0.5:
            end = (start[0] + self.rng.uniform(-200, 200), start[1] + self.rng.uniform(-150, 150))
        elif how < 0.85:
            end = self.anywhere(0)
        else:
            end = self.anywhere(120)
        steps = self.rng.randint(2, 12)
        points = [start] + [(start[0] + (end[0] - start[0]) * i / steps + self.rng.uniform(-6, 6),
                             start[1] + (end[1] - start[1]) * i / steps + self.rng.uniform(-6, 6))
                            for i in range(1, steps)] + [end]
        self.inp.drag(points, step_s=self.rng.choice((0.005, 0.02, 0.04)))

    def pointer_at(self, at):
        how = self.rng.random()
        if how < 0.35:
            self.inp.click(*at)
        elif how < 0.45:
            self.inp.click(*at, count=2)
        elif how < 0.55:
            self.inp.click(*at, button="right")
        elif how < 0.85:
            self.drag_from(at)
        else:
            self.wheel(at)

    def wheel(self, at):
        # Not under Alt: the window manager takes Alt with the wheel to change desktops.
        held = self.rng.choice(((), ("Control_L",), ("Shift_L",)))
        button = self.rng.choice(("wheel_up", "wheel_down", "wheel_left", "wheel_right"))
        self.inp.move(*at)
        for k in held:
            self.inp.key(k, True)
        for _ in range(self.rng.randint(1, 8)):
            self.inp.button(True, button)
            self.inp.button(False, button)
            time.sleep(0.01)
        for k in reversed(held):
            self.inp.key(k, False)

    # --- actions

    def on_stage(self):
        if self.rng.random() < 0.3:
            self.inp.chord((self.rng.choice(TOOL_KEYS),))
        self.pointer_at(self.inside(self.layout.stage))

    def on_timeline(self):
        self.pointer_at(self.inside(self.layout.timeline))

    def on_widget(self):
        if self.layout.widgets and self.rng.random() < 0.7:
            at = self.layout.point(self.rng.choice(self.layout.widgets))
        else:
            at = self.inside(self.rng.choice(self.layout.panels or [self.layout.stage]))
        self.pointer_at(at)

    def type_into_field(self):
        if not self.layout.fields:
            return
        at = self.layout.point(self.rng.choice(self.layout.fields))
        self.inp.click(*at, count=self.rng.choice((1, 1, 2)))
        time.sleep(0.05)
        if self.rng.random() < 0.5:
            self.inp.chord(("Control_L", "a"))
        for c in self.rng.choice(TYPED):
            self.inp.chord(char_keys(c))
        self.inp.chord((self.rng.choice(("Return", "Return", "Tab", "Escape", "Up", "Down")),))

    def menu(self):
        if not self.layout.menus:
            return
        title = self.layout.rect(self.rng.choice(self.layout.menus))
        self.inp.click(*center({"bounds": title}))
        time.sleep(self.rng.uniform(0.1, 0.4))
        how = self.rng.random()
        row = (title[0] + self.rng.uniform(4, MENU_REACH[0]), title[3] + self.rng.uniform(6, MENU_REACH[1]))
        if how < 0.6:
            self.inp.move(row[0], row[1] - 20)
            self.inp.click(*row)
        elif how < 0.85:
            # Onto a row, at rest until its submenu opens, then into the submenu.
            self.inp.move(*row)
            time.sleep(self.rng.uniform(0.2, 0.5))
            self.inp.click(row[0] + self.rng.uniform(150, 320), row[1] + self.rng.uniform(-20, 120))
        else:
            self.inp.chord(("Escape",))

    def shortcut(self):
        self.inp.chord(self.rng.choice(SHORTCUTS[self.workspace]))

    def zoom_to_limit(self):
        key = self.rng.choice(("minus", "equal"))
        for _ in range(self.rng.randint(20, 40)):
            self.inp.chord(("Control_L", key))
            time.sleep(0.02)

    def window_size(self):
        how = self.rng.random()
        if how < 0.6:
            self.inp.resize(self.rng.randint(*SIZE_RANGE[0]), self.rng.randint(*SIZE_RANGE[1]))
        elif how < 0.8:
            self.inp.maximise(not self.s.maximised())
        else:
            self.inp.move_to(self.rng.randint(*PLACE_RANGE[0]), self.rng.randint(*PLACE_RANGE[1]))
        # The window manager's answer, then the layout at the size it gave.
        self.s.window_manager_done()
        time.sleep(0.2)
        self.layout.resized(self.s.size())

    def dialog(self):
        self.inp.chord(self.rng.choice(DIALOG_SHORTCUTS))
        time.sleep(self.rng.uniform(0.2, 0.6))
        w, h = self.layout.size
        for _ in range(self.rng.randint(0, 3)):
            at = (w / 2 + self.rng.uniform(-320, 320), h / 2 + self.rng.uniform(-240, 240))
            self.pointer_at(at)
            time.sleep(0.05)
        self.inp.chord((self.rng.choice(("Escape", "Escape", "Return", "Tab")),))

    def escape(self):
        self.inp.chord(("Escape",))


def chooser_env(work, fixture):
    """The environment that puts the chooser's stand-in first on the studio's search path."""
    folder = os.path.join(work, "chooser")
    os.makedirs(folder, exist_ok=True)
    program = os.path.join(folder, "zenity")
    with open(program, "w", encoding="utf-8") as f:
        f.write(CHOOSER)
    os.chmod(program, 0o755)
    return {"PATH": folder + os.pathsep + os.environ.get("PATH", ""),
            "KINU_MONKEY_DIALOGS": os.path.join(work, "dialogs.txt"),
            "KINU_MONKEY_OPEN": fixture, "KINU_MONKEY_SAVE_AS": os.path.join(work, "saved.kinu")}


class Run:
    """A session on a fixture with its checks, and what a failure leaves behind."""

    def __init__(self, program, workspace, fixture, artefacts, name, growth_mb, ping_s):
        """`fixture`: the name of a project of monkey_fixture."""
        self.program, self.workspace, self.artefacts, self.name = program, workspace, artefacts, name
        self.growth_mb, self.ping_s = growth_mb, ping_s
        self.s = self.watch = None
        self.work = tempfile.mkdtemp(prefix="kinu-monkey-")
        self.layers = monkey_fixture.LAYERS[fixture]
        self.fixture = os.path.join(self.work, "fixture.kinu")
        monkey_fixture.write(self.fixture, getattr(monkey_fixture, fixture)())
        self.env = chooser_env(self.work, self.fixture)

    def start(self):
        # The session's folder is kept, so that a studio that fails to start leaves its error output.
        self.s = xsession.Session(self.program, workspace=self.workspace, args=[self.fixture], env=self.env,
                                  keep=os.path.join(self.work, "session"))
        self.s.wait_for(lambda: all(self.s.find(n, required=False) for n in self.layers),
                        "the project's layers %s are not shown" % ", ".join(self.layers))
        self.watch = Watch(self.s, self.growth_mb, self.ping_s)

    def close(self):
        if self.watch:
            self.watch.close()
        if self.s:
            self.s.close()
        shutil.rmtree(self.work, ignore_errors=True)

    def dialogs(self):
        """How many times the studio started its file chooser."""
        try:
            with open(self.env["KINU_MONKEY_DIALOGS"], encoding="utf-8") as f:
                return len(f.read().splitlines())
        except OSError:
            return 0

    def restart_after_quit(self, log):
        """An orderly quit the input asked for (a menu's Exit, then its question answered): the
        studio is started again on what it left."""
        if not self.s.studio_exited() or self.s.studio.returncode != 0 or self.watch.fault:
            return False
        log.event("restart")
        self.s.restart()
        self.watch.rebase()
        return True

    def error_output(self):
        if self.s:
            return self.s.error_output()
        try:
            with open(os.path.join(self.work, "session", "stderr.txt"), encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def keep(self, log, failure):
        """The log and the studio's error output in the artefacts; the failure, seed and log's tail printed."""
        print("FAIL: %s: %s" % (self.name, failure))
        print(log.lines[0])
        where = None
        if self.artefacts:
            os.makedirs(self.artefacts, exist_ok=True)
            where = os.path.join(self.artefacts, "monkey-%s.log" % self.name)
            with open(where, "w", encoding="utf-8") as f:
                f.write(log.text())
            with open(os.path.join(self.artefacts, "monkey-%s-stderr.txt" % self.name), "w", encoding="utf-8") as f:
                f.write(self.error_output())
        print("replay: %s %s %s --replay %s" % (sys.executable, os.path.abspath(__file__), self.program, where or "LOG"))
        tail = log.lines[-LOG_TAIL_LINES:]
        print("the input log%s:" % (" (its last %d lines)" % len(tail) if len(tail) < len(log.lines) else ""))
        print("\n".join(tail))
        if self.watch and self.watch.hang:
            print("the studio's window thread then:\n" + self.watch.hang)
        errors = self.error_output().strip().splitlines()[-20:]
        if errors:
            print("the studio's last error output:\n" + "\n".join(errors))


def run_seed(program, workspace, seed, seconds, artefacts, name, growth_mb, ping_s):
    """`seconds` of input from `seed`. Returns (passed, actions, events)."""
    run = Run(program, workspace, "every_layer_kind", artefacts, name, growth_mb, ping_s)
    log = InputLog("monkey seed=%d workspace=%s fixture=every_layer_kind seconds=%g" % (seed, workspace, seconds))
    try:
        run.start()
        log.began = time.monotonic()  # the log's times count from the studio's first picture
        rng = random.Random(seed)
        inp = Input(run.s, log)
        monkey = Monkey(run.s, rng, inp, Layout(run.s), workspace)
        deadline = time.monotonic() + seconds
        next_check = time.monotonic() + CHECK_EVERY_S
        while time.monotonic() < deadline:
            try:
                run.watch.quick()
                if time.monotonic() >= next_check:
                    run.watch.check()
                    next_check = time.monotonic() + CHECK_EVERY_S
                monkey.step()
            except Failure:
                if not run.restart_after_quit(log):
                    raise
                monkey.layout.resized(run.s.size())
        run.watch.check()
        if artefacts:
            os.makedirs(artefacts, exist_ok=True)
            with open(os.path.join(artefacts, "monkey-%s.log" % name), "w", encoding="utf-8") as f:
                f.write(log.text())
            try:
                run.s.picture().save_png(os.path.join(artefacts, "monkey-%s-last.png" % name))
            except Failure:
                pass  # the window is partly off the screen, whose pixels the server cannot give
        print("ok: %s: seed %d, %s, %d actions and %d input events in %.0f s, %d file dialogs answered; %s" % (
            name, seed, workspace, log.actions, log.events, seconds, run.dialogs(), run.watch.summary()))
        return True, log.actions, log.events
    except Failure as e:
        run.keep(log, e)
        return False, log.actions, log.events
    finally:
        run.close()


def far_dab(program, artefacts, growth_mb, ping_s):
    """A paint layer with strokes near the stage's top-left, the view zoomed out to its floor
    from the keyboard, and one small brush dab far up and left of the canvas's middle: the studio
    must keep answering within its memory cap."""
    name = "far_dab_modern"
    run = Run(program, "modern", "paint_only", artefacts, name, growth_mb, ping_s)
    log = InputLog("monkey case=%s workspace=modern fixture=paint_only" % name)
    try:
        run.start()
        log.began = time.monotonic()  # the log's times count from the studio's first picture
        inp = Input(run.s, log)
        cx, cy = center(run.s.canvas())
        inp.click(cx, cy)
        for _ in range(FAR_DAB_ZOOM_STEPS):
            inp.chord(("Control_L", "minus"))
            time.sleep(0.03)
        run.s.wait_for(lambda: run.s.find(FAR_DAB_FLOOR, role="label", required=False),
                       "the view did not come to its floor (%s)" % FAR_DAB_FLOOR)
        inp.chord(("b",))
        x, y = cx - FAR_DAB_OFFSET[0], cy - FAR_DAB_OFFSET[1]
        inp.drag([(x, y), (x + 3, y + 2), (x + 6, y + 4)])
        watched = time.monotonic() + FAR_DAB_WATCH_S
        while time.monotonic() < watched:
            run.watch.check()
            time.sleep(FAR_DAB_CHECK_EVERY_S)
        run.watch.check()
        print("ok: %s; %s" % (name, run.watch.summary()))
        return True
    except Failure as e:
        run.keep(log, e)
        return False
    finally:
        run.close()


def replay(program, path, artefacts, growth_mb, ping_s):
    """The events of a log sent again at their times, with the checks between them."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    header = dict(w.split("=", 1) for w in lines[0].lstrip("# ").split()[1:] if "=" in w)
    fixture = header.get("fixture", "every_layer_kind")
    workspace = header.get("workspace", "modern")
    name = "replay"
    run = Run(program, workspace, fixture, artefacts, name, growth_mb, ping_s)
    log = InputLog("replay of %s: %s" % (path, lines[0].lstrip("# ")))
    try:
        run.start()
        log.began = time.monotonic()  # the log's times count from the studio's first picture
        inp = Input(run.s, log)
        began = time.monotonic()
        next_check = began + CHECK_EVERY_S
        for line in lines[1:]:
            at, what = line.split(" ", 1)
            if what.startswith("#"):
                continue
            while time.monotonic() - began < float(at):
                run.watch.quick()
                if time.monotonic() >= next_check:
                    run.watch.check()
                    next_check = time.monotonic() + CHECK_EVERY_S
                time.sleep(0.002)
            verb, *args = what.split()
            if verb == "move":
                inp.move(int(args[0]), int(args[1]))
            elif verb in ("press", "release"):
                inp.button(verb == "press", args[0])
            elif verb == "key":
                inp.key(args[0][1:], args[0][0] == "+")
            elif verb == "resize":
                inp.resize(int(args[0]), int(args[1]))
            elif verb == "moveto":
                inp.move_to(int(args[0]), int(args[1]))
            elif verb == "maximise":
                inp.maximise(args[0] == "1")
            elif verb == "restart":
                if not run.restart_after_quit(log):
                    run.watch.check()
        run.watch.check()
        print("ok: the replay of %s; %s" % (path, run.watch.summary()))
        return True
    except Failure as e:
        run.keep(log, e)
        return False
    finally:
        run.close()


# The fixed cases CI runs: two seeds in each workspace's own run, and the far dab.
CASES = {
    "seed_1_modern": ("modern", 1, 25),
    "seed_2_classic": ("classic", 2, 25),
    "far_dab_modern": None,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program", nargs="?")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--case")
    parser.add_argument("--seed", type=int)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--workspace", choices=("modern", "classic"), default="modern")
    parser.add_argument("--hours", type=float)
    parser.add_argument("--seconds-per-seed", type=float, default=180)
    parser.add_argument("--first-seed", type=int)
    parser.add_argument("--replay")
    parser.add_argument("--artefacts")
    parser.add_argument("--memory-growth-mb", type=int, default=MEMORY_GROWTH_MB)
    parser.add_argument("--ping-s", type=float, default=PING_ANSWER_S)
    a = parser.parse_args()
    # Ended from outside, a run still ends its sessions: no studio, server or window manager is left.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    if a.list:
        print("\n".join(CASES))
        return 0
    if not a.program:
        parser.error("the program is needed")
    # The studio starts in a folder of its session's.
    a.program = os.path.abspath(a.program)
    xsession.whole_prefs_dir = a.artefacts
    limits = (a.memory_growth_mb, a.ping_s)
    if a.replay:
        return 0 if replay(a.program, a.replay, a.artefacts, *limits) else 1
    if a.case:
        if a.case == "far_dab_modern":
            return 0 if far_dab(a.program, a.artefacts, *limits) else 1
        workspace, seed, seconds = CASES[a.case]
        return 0 if run_seed(a.program, workspace, seed, seconds, a.artefacts, a.case, *limits)[0] else 1
    if a.seed is not None:
        name = "seed_%d_%s" % (a.seed, a.workspace)
        return 0 if run_seed(a.program, a.workspace, a.seed, a.seconds, a.artefacts, name, *limits)[0] else 1
    if a.hours:
        # New seeds from the clock unless given, the two workspaces in turn, until the time is up.
        seed = a.first_seed if a.first_seed is not None else int(time.time()) % 1000000
        deadline = time.monotonic() + a.hours * 3600
        began = time.monotonic()
        seeds, actions, events, faults = 0, 0, 0, []
        while time.monotonic() < deadline:
            workspace = ("modern", "classic")[seeds % 2]
            seconds = min(a.seconds_per_seed, max(10.0, deadline - time.monotonic()))
            name = "seed_%d_%s" % (seed, workspace)
            try:
                passed, n, e = run_seed(a.program, workspace, seed, seconds, a.artefacts, name, *limits)
            except Exception:  # noqa: BLE001 - one seed's broken run must not end the others
                traceback.print_exc()
                passed, n, e = False, 0, 0
            seeds, actions, events = seeds + 1, actions + n, events + e
            if not passed:
                faults.append(name)
            seed += 1
            sys.stdout.flush()
        print("monkey: %d seeds in %.1f minutes, %d actions and %d input events; faults: %s" % (
            seeds, (time.monotonic() - began) / 60, actions, events, ", ".join(faults) or "none"))
        return 1 if faults else 0
    parser.error("give --case, --seed, --hours or --replay")


if __name__ == "__main__":
    sys.exit(main())
