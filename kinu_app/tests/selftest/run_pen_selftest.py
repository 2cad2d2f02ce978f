#!/usr/bin/env python3
"""Runs the program's pen self test under a virtual display of its own and checks the report:
the keys in their order, the verdict PASS and the figures of the stroke it drew; then once more
with a report path in a missing folder, which must fail with the error line on standard error.

usage: run_pen_selftest.py PROGRAM
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

SCREEN = "1920x1080x24"
TIMEOUT_S = 180
KEYS = ["status", "reason", "window_dpi", "pixels_per_point", "injected_samples", "received_pen_samples",
        "pen_messages", "max_coalesced_batch", "stroke_samples", "max_position_error_px", "max_pressure_error",
        "tilt_received", "first_last_width_factor", "nodes", "device_name", "hook_installed", "hook_error",
        "raw_pointer_messages", "pointer_types_seen", "pen_info_failures", "total_messages", "mouse_messages"]
PRESSURE_TOLERANCE = 1.5 / 1024


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def run(program, work, report):
    config = os.path.join(work, "config")
    data = os.path.join(work, "data")
    os.makedirs(config, exist_ok=True)
    os.makedirs(data, exist_ok=True)
    with open(os.path.join(config, "prefs.json"), "w", encoding="utf-8") as f:
        json.dump({"workspace": "modern", "workspace_settled": True}, f)
    env = dict(os.environ, KINU_CONFIG_DIR=config, KINU_DATA_DIR=data, KINU_NO_AUDIO="1")
    command = [program, "--pen-selftest", report]
    program_env = os.environ.get("KINU_PROGRAM_ENVIRONMENT")
    if program_env:
        command = ["env", program_env] + command
    # A display of its own: no other window may cover the stroke or take the focus.
    command = ["xvfb-run", "-a", "-s", "-screen 0 " + SCREEN] + command
    try:
        done = subprocess.run(command, cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              timeout=TIMEOUT_S)
    except subprocess.TimeoutExpired:
        fail("the program did not end within %d s" % TIMEOUT_S)
    return done.returncode, done.stderr.decode("utf-8", "replace").splitlines()


def main():
    program = sys.argv[1]
    work = tempfile.mkdtemp(prefix="kinu-pen-selftest-")
    try:
        status, stderr = run(program, work, "report.txt")
        if status != 0:
            fail("exit status %d; standard error: %r" % (status, stderr))
        path = os.path.join(work, "report.txt")
        with open(path, encoding="utf-8") as f:
            text = f.read()
        if text.endswith("\n") or not text.endswith("}"):
            fail("the report must end with its closing brace")
        report = json.loads(text, object_pairs_hook=lambda pairs: pairs)
        keys = [k for k, _ in report]
        if keys != KEYS:
            fail("keys %r" % keys)
        r = dict(report)
        if r["status"] != "PASS" or r["reason"] is not None:
            fail("verdict %r, reason %r" % (r["status"], r["reason"]))
        if r["injected_samples"] != 120 or r["stroke_samples"] < 120:
            fail("samples %d injected, %d in the stroke" % (r["injected_samples"], r["stroke_samples"]))
        if not r["hook_installed"] or r["pointer_types_seen"] != [3] or not r["tilt_received"]:
            fail("hook %r, types %r, tilt %r" % (r["hook_installed"], r["pointer_types_seen"], r["tilt_received"]))
        if r["max_pressure_error"] > PRESSURE_TOLERANCE:
            fail("pressure error %r" % r["max_pressure_error"])
        first, last = r["first_last_width_factor"]
        if not first < last:
            fail("width factors %r" % [first, last])
        if r["nodes"] < 2 or r["received_pen_samples"] < 120:
            fail("nodes %d, received %d" % (r["nodes"], r["received_pen_samples"]))
        if '\n  "first_last_width_factor": [\n    ' not in text:
            fail("the width pair is not one element per line")

        status, stderr = run(program, work, "missing/report.txt")
        want = ("[Error] Pen self-test: could not write the report missing/report.txt: "
                "No such file or directory (os error 2)")
        if status == 0:
            fail("a report that cannot be written must end the program with a failing status")
        if want not in stderr:
            fail("standard error lacks %r; it holds %r" % (want, stderr))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("PASS")


if __name__ == "__main__":
    main()
