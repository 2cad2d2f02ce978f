#!/usr/bin/env python3
"""The studio as a person uses it: its own event loop, idle between inputs, with a real pointer
and keyboard through the X server. Each case sends input and then none, and checks what the
window shows a second later: the picture equals the one after a later 1-pixel pointer move (so
nothing waits for more input), and it shows the change itself.

usage: run_window_input.py PROGRAM CASE [ARTEFACTS_DIR] [--late-ms MS]
       run_window_input.py --list

--late-ms: how long after its delay a hover text may come (default 100 ms).
"""
import json
import os
import re
import sys
import time

sys.dont_write_bytecode = True  # the source tree stays as checked out
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xsession  # noqa: E402
from xsession import Failure, center  # noqa: E402

SHOWN_AFTER_S = 1.0
SCREENSHOT_AFTER_S = 0.2
# Frames an input that changes nothing may cost before the window sleeps.
IDLE_FRAMES_AFTER_INPUT = 3
# How far below its title a menu's rows lie.
MENU_REACH = 300
HOVER_DELAYS_S = {"classic": 1.0, "modern": 0.5}
HOVER_BUTTONS = {"classic": "Rectangle Tool (R)", "modern": "Rectangle (R)\nDrag to draw a rectangle. Shift draws a square."}
NEW_LAYER_BUTTONS = {"classic": "New Layer", "modern": "+ Layer"}
FIRST_LAYERS = {"classic": "Layer_1", "modern": "Layer 1"}
hover_late_s = 0.1

artefacts = None


def check(condition, message):
    if not condition:
        raise Failure(message)


def keep(picture, name):
    if artefacts:
        os.makedirs(artefacts, exist_ok=True)
        picture.save_png(os.path.join(artefacts, name + ".png"))


def shown_without_more_input(s, name, at):
    """The picture SHOWN_AFTER_S after the last input, which must equal the picture after a
    1-pixel pointer move from `at` (and back), and the accessibility tree of its frame."""
    time.sleep(SHOWN_AFTER_S)
    shown, tree = s.picture(), s.tree()
    s.move(at[0] + 1, at[1])
    s.move(at[0], at[1])
    s.settle()
    after = s.picture()
    if shown != after:
        keep(shown, name + "-shown")
        keep(after, name + "-after-move")
        raise Failure("%s: the window showed the change only after the pointer moved (%r differs)"
                      % (name, shown.differing_box(after)))
    return shown, tree


def drawn_over(shown, before, node):
    """Whether the pixels inside a node's bounds changed from `before`."""
    left, top, right, bottom = (int(v) for v in node["bounds"])
    return any(shown.rgb(x, y) != before.rgb(x, y) for y in range(top, bottom) for x in range(left, right))


def named(s, tree, text):
    return [n for n in s.nodes(tree) if text in (n.get("name"), n.get("value"))]


def containing(s, tree, text):
    return [n for n in s.nodes(tree) if text in (n.get("name") or "") or text in (n.get("value") or "")]


def draw_symbol(s):
    """A rectangle on the stage turned into a symbol; returns the stage point at its middle."""
    cx, cy = center(s.canvas())
    s.keys("r")
    s.drag([(cx - 120, cy - 70), (cx - 40, cy - 20), (cx + 40, cy + 20), (cx + 120, cy + 70)])
    s.settle()
    s.keys("v")
    s.keys("+Control_L", "a", "-Control_L")
    s.settle()
    s.keys("F8")
    s.click(*center(s.settled_find("OK")))
    s.wait_for(lambda: not s.find("OK", required=False) and any(
        n.get("role") != "text_input" for n in containing(s, None, "Symbol 1")), "the symbol was not made")
    s.settle()
    return cx, cy


def in_edit_bar(s, tree, text):
    top = s.canvas()["bounds"][1]
    return any(n["bounds"][3] <= top + 1 for n in containing(s, tree, text))


def zoom_texts(s, tree):
    """Every zoom the window shows (the status bar's "Zoom N%", the zoom field's "N%")."""
    return sorted(v for n in s.nodes(tree) for v in (n.get("name"), n.get("value"))
                  if v and re.fullmatch(r"(Zoom )?\d+%", v))


def case_symbol(workspace):
    """A double click on an instance edits it in place and one beside it leaves: the view, fitted
    to the window at a zoom other than 100 %, stays where it was both ways."""
    def run(s):
        cx, cy = draw_symbol(s)
        zoom = zoom_texts(s, s.tree())
        check(zoom and not any(z.endswith(" 100%") or z == "100%" for z in zoom),
              "the fitted view shows %r, not a zoom other than 100 %%" % zoom)
        s.click(cx, cy, count=2)
        _, tree = shown_without_more_input(s, "enter-symbol", (cx, cy))
        check(in_edit_bar(s, tree, "Symbol 1"), "the edit bar does not show the symbol after the double-click")
        check(zoom_texts(s, tree) == zoom, "editing in place shows %r, not %r" % (zoom_texts(s, tree), zoom))
        corner = (cx - 300, cy - 180)
        s.click(*corner, count=2)
        _, tree = shown_without_more_input(s, "leave-symbol", corner)
        check(not in_edit_bar(s, tree, "Symbol 1"), "the edit bar still shows the symbol after leaving it")
        check(zoom_texts(s, tree) == zoom, "leaving shows %r, not %r" % (zoom_texts(s, tree), zoom))
    return workspace, run


def case_stage_menu(workspace):
    def run(s):
        at = center(s.canvas())
        before = s.picture()
        s.click(*at, button="right")
        time.sleep(SCREENSHOT_AFTER_S)
        keep(s.picture(), "stage-menu-%s" % workspace)
        shown, tree = shown_without_more_input(s, "stage-menu", at)
        rows = named(s, tree, "Select All")
        check(rows, "the stage's context menu is not shown")
        check(drawn_over(shown, before, rows[0]), "the menu's rows are not drawn")
    return workspace, run


def case_modern_panel_menus(s):
    """A right-click on a section header of the right dock and one in the Tools area below its
    buttons each open that panel's menu."""
    header = center(s.settled_find("Library"))
    check(s.find("Library")["role"] == "disclosure_triangle", "Library is not a section header")
    tools = s.find("Rectangle (R)\nDrag to draw a rectangle. Shift draws a square.")
    below_tools = (center(tools)[0], s.canvas()["bounds"][3] - 10)
    for name, at, row in (("header", header, "Close Library"), ("tools", below_tools, "Close Tools")):
        before = s.picture()
        s.click(*at, button="right")
        time.sleep(SCREENSHOT_AFTER_S)
        keep(s.picture(), "panel-menu-%s" % name)
        shown, tree = shown_without_more_input(s, "panel-menu-" + name, at)
        rows = named(s, tree, row)
        check(rows, "a right-click on the %s opened no menu with %r" % (name, row))
        check(drawn_over(shown, before, rows[0]), "the %s's menu rows are not drawn" % name)
        s.keys("Escape")
        s.wait_for(lambda: not named(s, s.tree(), row), "Escape did not close the %s's menu" % name)


def case_classic_fold_triangle(s):
    """A click on a new folder's fold triangle, which lies inside the folder's row, folds it: its
    toggle then offers to expand it."""
    s.click(*center(s.settled_find("New Folder")))

    def folds():
        tree = s.tree()
        names = {n.get("name") for n in s.nodes(tree)}
        return [n for n in s.nodes(tree) if (n.get("name") or "").startswith("Collapse ") and
                n["name"][len("Collapse "):] in names]
    s.wait_for(folds, "the new folder shows no fold triangle")
    s.settle()
    fold = folds()[0]
    at = center(fold)
    folder = fold["name"][len("Collapse "):]
    s.click(*at)
    # Not the picture a second on: the pointer rests on the triangle, whose hover text comes then.
    s.wait_for(lambda: named(s, None, "Expand " + folder), "a click on the fold triangle of %r did not fold it"
               % folder, timeout_s=SHOWN_AFTER_S * 5)
    keep(s.picture(), "fold-triangle")


def case_menu_row_release(s):
    """A press on the stage menu's New Symbol row slid onto Select All and released there chooses
    neither: the menu stays open."""
    cx, cy = center(s.canvas())
    s.keys("r")
    s.drag([(cx - 120, cy - 70), (cx - 40, cy - 20), (cx + 40, cy + 20), (cx + 120, cy + 70)])
    s.settle()
    s.keys("v")
    s.settle()
    s.click(cx + 250, cy + 150, button="right")
    start = center(s.settled_find("New Symbol\u2026"))
    end = center(s.find("Select All"))
    middle = ((start[0] + end[0]) / 2, (start[1] + end[1]) / 2)
    s.drag([start, (start[0], start[1] - 4), middle, end, end], step_s=0.05)
    _, tree = shown_without_more_input(s, "menu-row-release", end)
    check(named(s, tree, "Select All"), "a press begun on New Symbol\u2026 ran Select All at its release")
    check(not named(s, tree, "OK"), "a press begun on New Symbol\u2026 opened its dialog")


def case_classic_frames_menu(s):
    layer = s.find("Layer_1")
    at = (s.find("Scroll Frames")["bounds"][0] + 60, center(layer)[1])
    windows = len([n for n in s.nodes() if n.get("role") == "window"])
    before = s.picture()
    s.click(*at, button="right")
    shown, tree = shown_without_more_input(s, "frames-menu", at)
    check(len([n for n in s.nodes(tree) if n.get("role") == "window"]) > windows, "no menu opened over the frames")
    check(shown.differing_box(before) is not None, "the frames' context menu is not drawn")


def open_insert_timeline(s):
    insert = s.find("Insert")
    s.click(*center(insert))
    # The menu's row, not the timeline panel's tab further down.
    def rows():
        return [n for n in named(s, None, "Timeline") if insert["bounds"][3] <= n["bounds"][1] <
                insert["bounds"][3] + MENU_REACH and n["bounds"][0] < insert["bounds"][2] + 40]
    s.wait_for(rows, "the Insert menu has no Timeline row")
    s.settle()
    row = center(s.wait_for(rows, "the Insert menu has no Timeline row")[0])
    # Onto the row from above, then at rest.
    s.move(row[0], row[1] - 30)
    s.move(row[0], row[1])
    return row


def menu_row_at(s, tree, at):
    return any(n["bounds"][0] <= at[0] <= n["bounds"][2] and n["bounds"][1] <= at[1] <= n["bounds"][3]
               for n in named(s, tree, "Timeline"))


def submenu_open(s, tree):
    return bool(named(s, tree, "Layer")) or bool(named(s, tree, "Layer Folder"))


def case_classic_submenu(s):
    before = s.picture()
    row = open_insert_timeline(s)
    time.sleep(SCREENSHOT_AFTER_S)
    keep(s.picture(), "insert-timeline-submenu")
    shown, tree = shown_without_more_input(s, "submenu", row)
    check(submenu_open(s, tree), "resting on Insert › Timeline did not open its submenu")
    check(shown.differing_box(before) is not None, "nothing drawn")
    # Escape closes the submenu, and the row the pointer rests on does not open it again.
    s.keys("Escape")
    time.sleep(SHOWN_AFTER_S)
    tree = s.tree()
    check(not submenu_open(s, tree), "Escape did not keep the submenu closed")
    check(menu_row_at(s, tree, row), "Escape closed the Insert menu along with its submenu")
    s.keys("Escape")
    time.sleep(SHOWN_AFTER_S)
    check(not menu_row_at(s, s.tree(), row), "a second Escape left the Insert menu open")


def case_classic_layer_properties(s):
    layer = center(s.find("Layer_1"))
    s.click(*layer, button="right")
    at = center(s.settled_find("Properties\u2026"))
    s.click(*at)
    _, tree = shown_without_more_input(s, "layer-properties", at)
    check(named(s, tree, "View layer as outlines"), "the Layer Properties window is not shown")


def case_modern_refused_frame_drag(s):
    """A frame of a drawing layer dragged onto an audio layer is refused with a notice."""
    s.click(*center(s.find("+ Audio")))
    audio = s.wait_for(lambda: s.find("Audio 1", required=False), "no audio layer was added")
    s.settle()
    layer = s.find("Layer 1")
    x, y = layer["bounds"][2] + 9, center(layer)[1]
    s.click(x, y)
    s.settle()
    before = s.picture()
    end = (x, center(audio)[1])
    # Within the frame's row until the drag has begun, then up onto the audio layer.
    s.drag([(x, y), (x, y + 4), (x, y + 8), (x, y + 2), end, end], step_s=0.05)
    shown, tree = shown_without_more_input(s, "refused-drag", end)
    check(containing(s, tree, "Cannot paste frames into audio layer"), "the refusal is not shown")
    check(shown.differing_box(before) is not None, "nothing drawn")


def hover_delay(s, button_name, workspace):
    """Seconds from the pointer's one motion onto a button until its hover text is drawn."""
    button = s.find(button_name)
    x, y = center(button)
    s.move(x + 240, y + 40)
    s.settle()
    # Where the hover text comes: below and right of the pointer.
    box = (int(x) + 14, int(y) + 18, int(x) + 64, int(y) + 34)
    s.move(x, y)
    moved_at = time.monotonic()
    # The button's own hover look first; the hover text comes later.
    s.settle(quiet_s=0.15)
    base = s.picture(box)
    check(time.monotonic() - moved_at < HOVER_DELAYS_S[workspace], "the window took too long to show the hover look")
    while time.monotonic() - moved_at < HOVER_DELAYS_S[workspace] + 2:
        now = s.picture(box)
        if now != base:
            took = time.monotonic() - moved_at
            keep(s.picture(), "hover-%s" % workspace)
            return took
        time.sleep(0.005)
    raise Failure("no hover text within %.1f s" % (HOVER_DELAYS_S[workspace] + 2))


def case_hover(workspace, button_name):
    def run(s):
        delay = HOVER_DELAYS_S[workspace]
        for _ in range(2):
            took = hover_delay(s, button_name, workspace)
            check(delay - 0.02 <= took <= delay + hover_late_s,
                  "the hover text showed %.3f s after the pointer came to rest (delay %.1f s)" % (took, delay))
    return workspace, run


def reach(s, tree=None):
    """What the pointer reached in the window's last frame, from the root of its tree."""
    return (tree or s.tree() or {}).get("reach", {})


def case_reach(workspace):
    """One of each kind of the reach sweep (the window tests' in-process sweep) through the X
    server: a rest shows the button's own hover text; a press goes to the button and its release
    clicks it; a drag on the frame width goes to the slider; a secondary click on a layer's name
    opens a menu."""
    def run(s):
        tool = s.find(HOVER_BUTTONS[workspace])
        s.move(*center(tool))
        time.sleep(HOVER_DELAYS_S[workspace] + 0.5)
        s.settle()
        check(reach(s).get("hover_text") == tool["id"],
              "resting on %r shows the hover text of %r" % (tool["name"], reach(s).get("hover_text")))

        button = s.find(NEW_LAYER_BUTTONS[workspace])
        layers = len(containing(s, s.tree(), "Layer"))
        s.move(*center(button))
        s.button(True)
        s.settle()
        check(reach(s).get("held") == button["id"], "a press on %r goes to %r" % (button["name"], reach(s).get("held")))
        s.button(False)
        s.settle()
        s.wait_for(lambda: len(containing(s, s.tree(), "Layer")) > layers, "no new layer after a click on %r" % button["name"])

        slider = s.find("Frame width")
        x, y = center(slider)
        s.move(x, y)
        s.button(True)
        s.move(x + 12, y)
        s.settle()
        now = reach(s)
        s.button(False)
        check(now.get("held") == slider["id"] and now.get("dragged"),
              "a drag on the frame width goes to %r (dragged: %r)" % (now.get("held"), now.get("dragged")))

        s.settle()
        windows = set(n["id"] for n in s.nodes() if n.get("role") == "window")
        at = center(s.find(FIRST_LAYERS[workspace]))
        s.click(*at, button="right")
        s.settle()
        opened = [n for n in s.nodes() if n.get("role") == "window" and n["id"] not in windows
                  and any(c.get("clickable") for c in n.get("children", []))]
        check(opened, "a secondary click on the layer's name opens no menu")
        s.keys("Escape")
    return workspace, run


def text_value(s, name):
    node = s.find(name)
    return node.get("value")


def wait_value(s, name, value, what, timeout_s=10):
    try:
        s.wait_for(lambda: text_value(s, name) == value, what, timeout_s)
    except Failure:
        raise Failure("%s: %r" % (what, text_value(s, name)))


def case_key_taps(s):
    field = s.find("Search library")
    s.click(*center(field))
    s.settle()
    s.keys(*"wonder", gap_s=0.001)
    wait_value(s, "Search library", "wonder", "typed 1 ms apart")
    # Ctrl+A pressed and released between two frames, then a letter replaces the whole text.
    s.keys("+Control_L", "a", "-Control_L")
    s.settle()
    s.keys("x")
    wait_value(s, "Search library", "x", "a quick Ctrl+A did not select the text")


def tool_shown(s, tree):
    return [n.get("value") for n in s.nodes(tree) if n.get("role") == "label" and n.get("value") in
            ("Brush", "Rectangle", "Oval")]


def case_quick_click(s):
    oval = next(n for n in s.nodes() if (n.get("name") or "").startswith("Oval (O)"))
    at = center(oval)
    s.move(*at)
    s.settle()
    s.button(True)
    s.button(False)
    _, tree = shown_without_more_input(s, "quick-click", at)
    check("Oval" in tool_shown(s, tree), "a click whose press and release came together did not click: %r"
          % tool_shown(s, tree))


def case_idle(s):
    at = center(s.canvas())
    s.move(*at)
    s.settle()
    drawn = len(s.frames())
    s.move(at[0] + 1, at[1])
    s.settle()
    after = len(s.frames()) - drawn
    check(1 <= after <= IDLE_FRAMES_AFTER_INPUT, "%d frames drawn after a pointer move that changes nothing" % after)
    drawn = len(s.frames())
    time.sleep(2.0)
    check(len(s.frames()) == drawn, "frames drawn while nothing happens")


def case_menu_closed_restores(s):
    """A menu opened over the stage and closed again: the window, which redraws only what a frame
    changes, shows exactly what it showed before the menu, a moment after the key and with no
    further input."""
    at = center(s.canvas())
    s.move(*at)
    s.settle()
    before = s.picture()
    s.click(*at, button="right")
    shown, tree = shown_without_more_input(s, "menu-over-stage", at)
    rows = named(s, tree, "Select All")
    check(rows and drawn_over(shown, before, rows[0]), "the stage's context menu is not shown")
    s.keys("Escape")
    time.sleep(SHOWN_AFTER_S)
    after = s.picture()
    if after != before:
        keep(before, "menu-closed-before")
        keep(after, "menu-closed-after")
        raise Failure("the closed menu left pixels behind (%r differs)" % (after.differing_box(before),))


def case_playback_stop(s):
    """Play and Stop from the keyboard: the playhead moves on while the studio plays, and a moment
    after Stop, with no further input, the window shows the stopped frame and its stage as a redraw
    shows them, and nothing moves on."""
    cx, cy = center(s.canvas())
    s.settle()
    empty = s.picture()
    s.keys("r")
    s.drag([(cx - 120, cy - 70), (cx - 40, cy - 20), (cx + 40, cy + 20), (cx + 120, cy + 70)])
    s.settle()
    # Frames inserted a tap at a time, as a hand presses them.
    for _ in range(47):
        s.keys("F5")
        time.sleep(0.05)
    s.settle()
    check(text_value(s, "Current frame") == "1", "the playhead left the first frame before playing")
    s.keys("Return")
    s.wait_for(lambda: text_value(s, "Current frame") not in ("1", "48"), "the playhead does not move while playing")
    s.keys("Return")
    shown, tree = shown_without_more_input(s, "playback-stopped", (cx + 200, cy + 150))
    stopped = text_value(s, "Current frame")
    check(stopped not in ("1", "48"), "Stop did not stop the run on its way: frame %s" % stopped)
    check(drawn_over(shown, empty, s.canvas()), "the stage does not show the rectangle after Stop")
    time.sleep(SHOWN_AFTER_S)
    check(text_value(s, "Current frame") == stopped and s.picture() == shown, "the window moved on after Stop")


# The window's sizes a person gives it, in turn, from the default 1600 x 960: larger, smaller, the
# smallest it takes (it is asked for less), maximised, and restored to the size before.
SIZE_CHANGES = [("larger", (1800, 1000)), ("smaller", (1200, 800)), ("smallest", (800, 500)), ("maximised", None),
                ("restored", "unmaximise")]
LEAST_SIZE = (960, 600)
SHOWN_AFTER_CHANGE_S = 1.5
# The stage keeps its view when the window changes size; a fresh start fits it to its canvas. Both
# are brought to 100 %, then fitted to the canvas (Modern's Fit in Window, Ctrl+0; Classic's View ›
# Magnification › Show Frame), a view that depends on the canvas's size alone; each step changes the
# view, so that neither says it has nothing to do.
ZOOM_100 = ("+Control_L", "1", "-Control_L")
# The widest side of a window manager's frame.
FRAME_SIDE_MAX = 8
# Where a started window's inner area goes (window-state geometry), well inside the screen.
KEPT_PLACE = (120, 70)
# How long after the last change, with no input since, the window state (kept every 30 s) and the
# preferences (kept within two seconds) must be on disk; the kill comes as soon as they are.
KILL_AFTER_RESIZE_S = 35
KILL_AFTER_PREFS_S = 40
# The window-state file's size limit (kinu_ui/src/ui/state_file.hpp).
STATE_FILE_MAX_BYTES = 1 << 20


def park_pointer(s):
    """At the screen's top right corner, above the window's inner area at every size it takes here
    (on a maximised window's title bar), so that nothing in it shows a hover."""
    s.move_on_screen(xsession.SCREEN[0] - 1, 1)


def same_view(s, workspace):
    s.keys(*ZOOM_100)
    s.settle()
    if workspace == "modern":
        s.keys("+Control_L", "0", "-Control_L")
    else:
        s.click(*center(s.find("View")))
        row = center(shown_widget(s, "Magnification"))
        s.move(row[0] - 30, row[1])
        s.move(*row)
        s.click(*center(shown_widget(s, "Show Frame")))
        s.settle()
        park_pointer(s)
    s.settle()


def shown_widget(s, name):
    """A widget once it is drawn and the window rests."""
    s.wait_for(lambda: s.find(name, required=False), "no widget %r" % name)
    s.settle()
    return s.find(name)


def steady_picture(s):
    """The window's picture without what changes from frame to frame of itself: the status bar's
    render time, to the window's right edge."""
    boxes = [(n["bounds"][0], n["bounds"][1], s.size()[0], n["bounds"][3]) for n in s.nodes()
             if n.get("role") == "label" and (n.get("value") or "").startswith("Render ")]
    return s.picture().without(boxes)


def check_alive(s, what):
    if s.studio_exited():
        raise Failure("%s ended the studio (status %d)" % (what, s.studio.returncode))


def fresh_pictures(program, workspace, geometries):
    """For each of `geometries`, a studio started there: its first picture, the one with the view of
    `same_view` and its size. The studios follow one another on one display, each as fresh as a
    new session's."""
    pictures = []
    with xsession.Session(program, workspace=workspace, geometry=geometries[0]) as s:
        for i, geometry in enumerate(geometries):
            if i:
                s.start_fresh(geometry)
            park_pointer(s)
            s.settle()
            started = steady_picture(s)
            same_view(s, workspace)
            pictures.append((started, steady_picture(s), s.size()))
    return pictures


def compare(shown, wanted, name, what):
    if shown != wanted:
        keep(shown, name + "-shown")
        keep(wanted, name + "-wanted")
        box = shown.differing_box(wanted) if (shown.width, shown.height) == (wanted.width, wanted.height) else \
            "%dx%d against %dx%d" % (shown.width, shown.height, wanted.width, wanted.height)
        raise Failure("%s: %s (%s differs)" % (name, what, box))


def change_size(s, change):
    if change is None:
        s.maximise(True)
        s.wait_for(s.maximised, "the window was not maximised")
        s.wait_for(lambda: s.size() != s.size_before_maximise, "the maximised window kept its size")
    elif change == "unmaximise":
        s.maximise(False)
        s.wait_for(lambda: not s.maximised(), "the window stayed maximised")
        s.wait_size(s.size_before_maximise)
    else:
        s.resize(*change)
        s.wait_size(tuple(max(a, b) for a, b in zip(change, LEAST_SIZE)))


def case_size_changes(workspace):
    """Each size change of SIZE_CHANGES, with the window idle after it: the studio lives on, the
    picture SHOWN_AFTER_CHANGE_S later is the same whether the window keeps its last picture or draws
    every frame whole, and once both have the view of `same_view` it is the picture of a studio
    started at that size."""
    def run(program):
        geometries = {}
        for name, change in SIZE_CHANGES:
            if change == "unmaximise":
                continue
            size = tuple(max(a, b) for a, b in zip(change, LEAST_SIZE)) if change else None
            geometries[name] = KEPT_PLACE + (size or (1600, 960)) + (change is None,)
        references = dict(zip(geometries, fresh_pictures(program, workspace, list(geometries.values()))))
        references["restored"] = references["smallest"]
        shown = {}
        for way, env in (("kept", {}), ("whole", {"KINU_WHOLE_FRAMES": "1"})):
            with xsession.Session(program, workspace=workspace, env=env) as s:
                park_pointer(s)
                s.settle()
                for name, change in SIZE_CHANGES:
                    label = "%s-%s-%s" % (workspace, name, way)
                    if change is None:
                        s.size_before_maximise = s.size()
                    change_size(s, change)
                    time.sleep(SHOWN_AFTER_CHANGE_S)
                    check_alive(s, "making the window " + name)
                    shown[name, way] = steady_picture(s)
                    keep(shown[name, way], "size-" + label)
                    _, fitted, size = references[name]
                    check(s.size() == size, "%s: the window is %r, a studio started so is %r" % (label, s.size(), size))
                    same_view(s, workspace)
                    check_alive(s, "the view keys after making the window " + name)
                    compare(steady_picture(s), fitted, label, "with the same view, not the picture of a studio started at "
                            "that size")
        for name, _ in SIZE_CHANGES:
            compare(shown[name, "kept"], shown[name, "whole"], "%s-%s" % (workspace, name),
                    "the window that keeps its picture shows another than the one drawn whole")
    return workspace, run, "own sessions"


def case_size_change_playing(program):
    """Smaller, then larger, while the studio plays: it lives on, and once stopped the window's menu
    bar, which a window drawn at another size than its buffer shows shifted first, is that of a
    studio started at that size."""
    size = (1800, 1000)
    [(started, _, _)] = fresh_pictures(program, "modern", [KEPT_PLACE + size + (False,)])
    with xsession.Session(program, workspace="modern") as s:
        cx, cy = center(s.canvas())
        s.keys("r")
        s.drag([(cx - 120, cy - 70), (cx - 40, cy - 20), (cx + 40, cy + 20), (cx + 120, cy + 70)])
        s.settle()
        for _ in range(47):
            s.keys("F5")
            time.sleep(0.05)
        park_pointer(s)
        s.settle()
        s.keys("Return")
        s.wait_for(lambda: text_value(s, "Current frame") not in ("1", "48"), "the playhead does not move")
        s.resize(1200, 800)
        s.wait_size((1200, 800))
        time.sleep(0.5)
        check_alive(s, "making the window smaller while playing")
        s.resize(*size)
        s.wait_size(size)
        time.sleep(0.5)
        check_alive(s, "making the window larger while playing")
        s.keys("Return")
        time.sleep(SHOWN_AFTER_CHANGE_S)
        check_alive(s, "stopping")
        shown = steady_picture(s)
        top = (0, 0, size[0], int(s.find("File")["bounds"][3]))
        keep(shown, "size-playing")
        compare(s.picture(top), started_rows(started, top), "size-playing", "the menu bar is not that of a studio "
                "started at that size")


def started_rows(picture, box):
    x0, y0, x1, y1 = box
    stride = picture.width * 4
    rows = b"".join(picture.data[y * stride + x0 * 4:y * stride + x1 * 4] for y in range(y0, y1))
    return xsession.Picture(x1 - x0, y1 - y0, rows)


def write_geometry(s, text):
    with open(s.state_file, "w", encoding="utf-8") as f:
        f.write("[KinuWindow][Main]\n" + text)


def in_the_middle(s, size):
    """Centred as the window manager centres the frame: the inner area lies within a frame's width."""
    return abs(s.position()[0] - (xsession.SCREEN[0] - size[0]) // 2) <= FRAME_SIDE_MAX


def case_geometry_kept(s):
    """The window's size, place and maximised state come back after a restart, and after a kill once
    the window state was kept, within 35 s of the last change with no input since; a kept place whose title bar no display
    holds opens at its size in the middle of the screen, a damaged one at the default size there, and
    one below the least size at the least size."""
    start = KEPT_PLACE + (1200, 800)
    check(s.size() == start[2:] and s.position() == start[:2],
          "the kept geometry %r opened at %r %r" % (start, s.position(), s.size()))
    s.resize(1300, 850)
    s.wait_size((1300, 850))
    s.move_to(300, 200)
    s.wait_for(lambda: s.position() != start[:2], "the window did not move")
    s.rest()
    place, size = s.position(), s.size()
    s.quit()
    s.restart()
    check((s.position(), s.size()) == (place, size),
          "closed at %r %r, opened again at %r %r" % (place, size, s.position(), s.size()))
    s.maximise(True)
    s.wait_for(s.maximised, "the window was not maximised")
    s.rest()
    s.quit()
    s.restart()
    check(s.maximised(), "a window closed maximised opened again unmaximised")
    s.maximise(False)
    s.wait_for(lambda: not s.maximised() and s.size() == size, "the window did not come back from maximised")
    check(s.position() == place, "restored from maximised at %r, not %r" % (s.position(), place))
    for text, wanted, middle, what in (
            ("Pos=5000,4000\nSize=1200,800\nMaximized=0\n", (1200, 800), True, "a place on no display"),
            ("Pos=1620,100\nSize=1200,800\nMaximized=0\n", (1200, 800), True,
             "a place with three quarters of its title bar off the screen"),
            ("Pos=100,50\nSize=1200,eight hundred\nMaximized=0\n", (1600, 960), True, "a damaged size"),
            ("Pos=100,50\nSize=500,300\nMaximized=0\n", LEAST_SIZE, False, "a size below the least")):
        s.quit()
        write_geometry(s, text)
        s.restart()
        check(s.size() == wanted, "%s opened at %r, not %r" % (what, s.size(), wanted))
        if middle:
            check(in_the_middle(s, wanted), "%s opened at %r, not in the middle" % (what, s.position()))
    s.resize(1250, 820)
    s.wait_size((1250, 820))
    s.rest()
    s.wait_for(lambda: "Size=1250,820" in file_text(s.state_file), "the window state did not keep a resize to "
               "1250x820", timeout_s=KILL_AFTER_RESIZE_S)
    s.kill()
    s.restart()
    check(s.size() == (1250, 820), "killed once a resize to 1250x820 was kept, the window opened again at %r"
          % (s.size(),))


def case_prefs_kept_after_kill(s):
    """A preference changed in the Preferences dialog, which is then closed, with no input after it:
    prefs.json holds the change within KILL_AFTER_PREFS_S, and still does after a kill."""
    s.keys("+Control_L", "u", "-Control_L")
    box = s.settled_find("Show Home at startup")
    check(box.get("toggled") == "false", "the Preferences dialog shows Show Home at startup on: %r" % box)
    s.click(*center(box))
    s.wait_for(lambda: (s.find("Show Home at startup", required=False) or {}).get("toggled") == "true",
               "Show Home at startup did not come on")
    s.keys("Escape")
    s.wait_for(lambda: s.find("Show Home at startup", required=False) is None, "the Preferences dialog stayed open")
    park_pointer(s)
    s.settle()
    prefs = os.path.join(s.work, "config", "prefs.json")
    s.wait_for(lambda: saved_show_home(prefs) is True, "prefs.json did not keep show_home", timeout_s=KILL_AFTER_PREFS_S)
    s.kill()
    check(saved_show_home(prefs) is True, "after the kill prefs.json holds show_home %r" % saved_show_home(prefs))


def file_text(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def saved_show_home(path):
    try:
        return json.loads(file_text(path)).get("show_home")
    except ValueError:
        return None  # not written yet


def fifo(path):
    os.mkfifo(path)


def zeros(path):
    os.symlink("/dev/zero", path)


def hundred_megabytes(path):
    with open(path, "wb") as f:
        f.truncate(100 * 1000 * 1000)


def window_entries_to_the_limit(path):
    lines, size, i = [], 0, 0
    while True:
        line = "[Window][%d]\n" % i
        if size + len(line) > STATE_FILE_MAX_BYTES:
            break
        lines.append(line)
        size += len(line)
        i += 1
    with open(path, "w", encoding="utf-8") as f:
        f.write("".join(lines))


def case_state_file_refused(program):
    """Started with a window state that is a named pipe, a link to /dev/zero, 100 MB, or nothing but
    window entries up to the file's size limit, the studio shows its window at the default size in
    the middle of the screen, lives on, and quits as it should."""
    preparations = (fifo, zeros, hundred_megabytes, window_entries_to_the_limit)
    with xsession.Session(program, workspace="modern", state=preparations[0]) as s:
        for i, prepare in enumerate(preparations):
            if i:
                s.start_fresh(state=prepare)
            what = prepare.__name__.replace("_", " ")
            check(s.size() == (1600, 960) and in_the_middle(s, (1600, 960)),
                  "with %s for the window state the window opened at %r %r" % (what, s.position(), s.size()))
            check_alive(s, "starting with %s for the window state" % what)
            s.quit()


# Resident memory a frame of paint far apart may add to the studio's (the composed box of the
# painted tiles took gigabytes). Under the address checker freed memory is held back before it is
# used again (its quarantine, 256 MB unless told otherwise), and each byte has its shadow.
FAR_PAINT_RSS_MB = 200
ADDRESS_CHECKER_HELD_MB = 256 + 64


def far_paint_allowance_mb():
    return FAR_PAINT_RSS_MB + (ADDRESS_CHECKER_HELD_MB if "ASAN_OPTIONS" in os.environ else 0)


def resident_mb(s):
    with open("/proc/%d/status" % s.studio.pid, encoding="utf-8") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    raise Failure("the studio's resident memory cannot be read")


def answer_s(s, timeout_s=20):
    """Seconds until the studio takes in a mark sent now, after every input sent before it."""
    s.marks += 1
    mark, first = s.marks, len(s._loop())
    start = time.monotonic()
    s._send_mark(mark)
    while time.monotonic() - start < timeout_s:
        if any(e[0] == "mark" and e[1] == mark for e in s._loop()[first:]):
            return time.monotonic() - start
        check(not s.studio_exited(), "the studio exited")
        time.sleep(POLL_S_FAR)
    raise Failure("the studio did not answer within %d s" % timeout_s)


POLL_S_FAR = 0.005
# The brush of the stroke whose answers were slowest, and the paint brush's default size.
FAR_PAINT_BRUSH = {"size": 100.0, "color": "#1020d0", "spacing": 0.25}
DEFAULT_PAINT_BRUSH = {"size": 12.0, "color": "#1020d0"}


def far_paint_watch(s, what, start_mb, drag):
    """The drag sent point by point while the studio's memory and answers are watched, then its
    rest: the memory stays within its allowance of the start; the answers are printed (their goal
    is a benchmark's)."""
    s.move(*drag[0])
    s.button(True)
    answers = [answer_s(s)]
    worst_mb = resident_mb(s) - start_mb
    for p in drag[1:]:
        s.move(*p)
        answers.append(answer_s(s))
        worst_mb = max(worst_mb, resident_mb(s) - start_mb)
    s.button(False)
    for _ in range(5):
        answers.append(answer_s(s))
        worst_mb = max(worst_mb, resident_mb(s) - start_mb)
        time.sleep(0.1)
    s.settle()
    print("%s: answered within %.3f s, resident memory +%.0f MB" % (what, max(answers), worst_mb))
    check(worst_mb <= far_paint_allowance_mb(), "%s: the studio's resident memory grew by %.0f MB" % (what, worst_mb))


def add_paint_layer(s, workspace):
    """A paint layer from the timeline's button (Modern) or Insert › Timeline › Paint Layer (Classic),
    its row then selected."""
    if workspace == "modern":
        s.click(*center(s.settled_find("+ Paint")))
        s.settle()
        return
    open_insert_timeline(s)
    # The submenu's first frame measures it where it does not stay: its row is clicked once the
    # window has drawn it at the same place twice over.
    last = None
    for _ in range(30):
        row = s.wait_for(lambda: named(s, None, "Paint Layer"), "Insert › Timeline has no Paint Layer")[0]
        if last is not None and row["bounds"] == last["bounds"]:
            break
        last = row
        s.settle()
    else:
        raise Failure("the Paint Layer row of Insert › Timeline never settled")
    s.click(*center(row))
    s.settle()
    s.click(*center(s.settled_find("Layer_2")))
    s.settle()


def case_far_paint(workspace, brush):
    """Strokes on a paint layer, the view at its 2 % floor, then a dab far from them, a stroke across
    the view and a dab far from both: the studio's memory stays within FAR_PAINT_RSS_MB of the start
    (more under the address checker), and each painted spot shows."""
    return (workspace, lambda s: far_paint(s, workspace, brush), {
        "geometry": (0, 0) + xsession.SCREEN + (True,),
        "prefs": {"raster_brush": brush}})


def far_paint(s, workspace, brush):
    add_paint_layer(s, workspace)
    cx, cy = (int(v) for v in center(s.canvas()))
    s.keys("b")
    s.settle()
    for k in range(3):
        s.drag([(cx - 150, cy - 90 + 25 * k), (cx - 60, cy - 80 + 25 * k), (cx + 20, cy - 90 + 25 * k)])
        s.settle()
    for _ in range(25):
        s.keys("+Control_L", "minus", "-Control_L")
        s.settle()
    check(any(t == "2%" or t.endswith(" 2%") for t in zoom_texts(s, None)),
          "the view is not at 2 %%: %r" % zoom_texts(s, None))
    before = s.picture()
    start_mb = resident_mb(s)
    spots = [(cx - 520, cy - 290), (cx - 400, cy + 250), (cx, cy), (cx + 400, cy - 250), (cx + 480, cy + 280)]
    far_paint_watch(s, "a dab far from the strokes", start_mb, [spots[0], (spots[0][0] + 6, spots[0][1] + 4)])
    diagonal = [(spots[1][0] + (spots[3][0] - spots[1][0]) * k // 40, spots[1][1] + (spots[3][1] - spots[1][1]) * k // 40)
                for k in range(41)]
    far_paint_watch(s, "a stroke across the view", start_mb, diagonal)
    far_paint_watch(s, "a dab far from both", start_mb, [spots[4], (spots[4][0] + 6, spots[4][1] + 4)])
    after = s.picture()
    keep(after, "far-paint-%s-%dpx" % (workspace, brush["size"]))
    for x, y in spots:
        check(any(before.rgb(px, py) != after.rgb(px, py) for px in range(x - 8, x + 9) for py in range(y - 8, y + 9)),
              "the spot painted at %d,%d does not show" % (x, y))


CASES = {
    "symbol_modern": case_symbol("modern"),
    "symbol_classic": case_symbol("classic"),
    "stage_menu_modern": case_stage_menu("modern"),
    "stage_menu_classic": case_stage_menu("classic"),
    "frames_menu_classic": ("classic", case_classic_frames_menu),
    "panel_menus_modern": ("modern", case_modern_panel_menus),
    "submenu_classic": ("classic", case_classic_submenu),
    "layer_properties_classic": ("classic", case_classic_layer_properties),
    "fold_triangle_classic": ("classic", case_classic_fold_triangle),
    "menu_row_release_modern": ("modern", case_menu_row_release),
    "refused_frame_drag_modern": ("modern", case_modern_refused_frame_drag),
    "hover_modern": case_hover("modern", "Rectangle (R)\nDrag to draw a rectangle. Shift draws a square."),
    "hover_classic": case_hover("classic", "Rectangle Tool (R)"),
    "reach_modern": case_reach("modern"),
    "reach_classic": case_reach("classic"),
    "key_taps_modern": ("modern", case_key_taps),
    "quick_click_modern": ("modern", case_quick_click),
    "idle_modern": ("modern", case_idle),
    "idle_classic": ("classic", case_idle),
    "menu_closed_restores_modern": ("modern", case_menu_closed_restores),
    "playback_stop_modern": ("modern", case_playback_stop),
    "size_changes_modern": case_size_changes("modern"),
    "size_changes_classic": case_size_changes("classic"),
    "size_change_playing_modern": ("modern", case_size_change_playing, "own sessions"),
    "geometry_kept_modern": ("modern", case_geometry_kept, {"geometry": KEPT_PLACE + (1200, 800, False)}),
    "prefs_kept_after_kill_modern": ("modern", case_prefs_kept_after_kill),
    "state_file_refused_modern": ("modern", case_state_file_refused, "own sessions"),
    "far_paint_modern": case_far_paint("modern", FAR_PAINT_BRUSH),
    "far_paint_classic": case_far_paint("classic", FAR_PAINT_BRUSH),
    "far_paint_default_brush_modern": case_far_paint("modern", DEFAULT_PAINT_BRUSH),
    "far_paint_default_brush_classic": case_far_paint("classic", DEFAULT_PAINT_BRUSH),
}


def main():
    global artefacts, hover_late_s
    args = sys.argv[1:]
    if args == ["--list"]:
        print("\n".join(CASES))
        return 0
    if "--late-ms" in args:
        at = args.index("--late-ms")
        hover_late_s = float(args[at + 1]) / 1000
        del args[at:at + 2]
    program, name = args[0], args[1]
    artefacts = args[2] if len(args) > 2 else None
    xsession.whole_prefs_dir = artefacts
    workspace, run, *how = CASES[name]
    try:
        if how == ["own sessions"]:
            run(program)
        else:
            with xsession.Session(program, workspace=workspace, **(how[0] if how else {})) as s:
                run(s)
    except Failure as e:
        print("FAIL: %s: %s" % (name, e))
        return 1
    print("ok: " + name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
