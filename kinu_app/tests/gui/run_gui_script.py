#!/usr/bin/env python3
"""Runs the program on one GUI script in a fresh folder, on a virtual X server of its own, and
checks what the script's expectation file asks: the log lines, the exit status, lines on
standard error, files written, and the keys of state reports that must match.

usage: run_gui_script.py PROGRAM SCRIPT EXPECTATION

The expectation is a JSON object:
  "prefs":   preferences written to prefs.json before the run (optional)
  "args":    command-line arguments given before the script's (optional)
  "log":     the exact lines of "{script}.log"
  "exit":    the exit status; null when the program stays open after the run, and is ended
             once the log holds its last line
  "stderr":  lines that standard error must contain (optional)
  "files":   files the run must have written, with a size above 0 (optional)
  "png":     PNG files whose width and height must be as given: {"shot.png": [w, h]} (optional)
  "states":  {"report.json": {key: value, ...}}: keys each report must hold with those values
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

SCREEN = "1600x960x24"
TIMEOUT_S = 120
# Frames keep coming while a run exists; once the last line is logged the run is over.
SETTLE_S = 0.5


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        fail(path + " is not a PNG file")
    return list(struct.unpack(">II", head[16:24]))


def own_display():
    """Starts a virtual X server for this run alone and returns it with its display name. A
    scripted run keeps the window's own input, so on a display shared with other tests' windows
    the pointer crossings their windows cause would join its clicks and drags."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN, "-nolisten", "tcp"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              start_new_session=True)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number.isdigit():
        server.kill()
        server.wait()
        fail("the virtual X server did not start")
    return server, ":" + number


def main():
    program, script, expectation = sys.argv[1:4]
    with open(expectation, encoding="utf-8") as f:
        expect = json.load(f)
    work = tempfile.mkdtemp(prefix="kinu-gui-")
    server = None
    try:
        config = os.path.join(work, "config")
        data = os.path.join(work, "data")
        os.makedirs(config)
        os.makedirs(data)
        with open(os.path.join(config, "prefs.json"), "w", encoding="utf-8") as f:
            json.dump(expect.get("prefs", {"workspace": "classic", "workspace_settled": True}), f)
        name = os.path.basename(script)
        shutil.copy(script, os.path.join(work, name))
        env = dict(os.environ, KINU_CONFIG_DIR=config, KINU_DATA_DIR=data, KINU_NO_AUDIO="1")
        command = [program] + expect.get("args", []) + ["--gui-script", name]
        # What the program alone must run with (under the sanitizers: their runtime and the
        # library that keeps modules loaded for the leak report), never this interpreter or Xvfb.
        program_env = os.environ.get("KINU_PROGRAM_ENVIRONMENT")
        if program_env:
            command = ["env", program_env] + command
        server, env["DISPLAY"] = own_display()
        env.pop("XAUTHORITY", None)
        stderr_path = os.path.join(work, "stderr.txt")
        log_path = os.path.join(work, name + ".log")
        want_log = expect["log"]
        with open(stderr_path, "wb") as err:
            proc = subprocess.Popen(command, cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=err,
                                    start_new_session=True)
            deadline = time.monotonic() + TIMEOUT_S
            status = None
            while time.monotonic() < deadline:
                status = proc.poll()
                if status is not None:
                    break
                if expect["exit"] is None and os.path.exists(log_path):
                    with open(log_path, encoding="utf-8") as f:
                        if len(f.read().splitlines()) >= len(want_log):
                            time.sleep(SETTLE_S)
                            break
                time.sleep(0.05)
            if status is None:
                still_running = proc.poll() is None
                os.killpg(proc.pid, 15)
                proc.wait()
                if expect["exit"] is not None:
                    fail("the program did not end within %d s" % TIMEOUT_S)
                if not still_running:
                    fail("the program ended although the run leaves it open")
            elif expect["exit"] is None:
                fail("the program ended with status %d although the run leaves it open" % status)
            elif status != expect["exit"]:
                fail("exit status %d, expected %d" % (status, expect["exit"]))
        with open(stderr_path, encoding="utf-8", errors="replace") as f:
            stderr_lines = f.read().splitlines()
        if not os.path.exists(log_path):
            fail("no log file " + name + ".log")
        with open(log_path, encoding="utf-8") as f:
            log = f.read()
        if not log.endswith("\n"):
            fail("the log's last line has no line feed")
        got_log = log.splitlines()
        if got_log != want_log:
            fail("log lines differ:\n  got:      %r\n  expected: %r" % (got_log, want_log))
        for line in expect.get("stderr", []):
            if line not in stderr_lines:
                fail("standard error lacks %r; it holds %r" % (line, stderr_lines))
        for path in expect.get("files", []):
            full = os.path.join(work, path)
            if not os.path.isfile(full) or os.path.getsize(full) == 0:
                fail("no file " + path)
        for path, size in expect.get("png", {}).items():
            got = png_size(os.path.join(work, path))
            if got != size:
                fail("%s is %r, expected %r" % (path, got, size))
        for path, keys in expect.get("states", {}).items():
            full = os.path.join(work, path)
            if not os.path.isfile(full):
                fail("no state report " + path)
            with open(full, encoding="utf-8") as f:
                report = json.load(f)
            for key, value in keys.items():
                if key not in report:
                    fail("%s has no key %r" % (path, key))
                if report[key] != value:
                    fail("%s: %r is %r, expected %r" % (path, key, report[key], value))
        print("ok: %d log lines, %d state reports" % (len(got_log), len(expect.get("states", {}))))
    finally:
        if server is not None:
            server.terminate()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
