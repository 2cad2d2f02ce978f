#!/usr/bin/env python3
"""Sums up a trace of playback that the studio wrote under KINU_STAGE_AHEAD_TRACE=FILE.

usage: playback_trace.py FILE

Reads the first run of the trace (up to the first picture shown that is not of a later frame
than the last: a second Play starts again) and prints the renders ahead (how long each took and
how long each thread ahead stood idle between its renders), the pictures shown (rendered ahead or
in the frame loop, and how far the clock was past each frame then, in frames and, for those
rendered ahead, in milliseconds) and the pictures given back unseen. Exits with 1 when a picture
was shown before the clock came to its frame, 0 otherwise.
"""
import statistics
import sys
from collections import Counter


def read(path):
    renders, shown, dropped = [], [], []
    with open(path) as f:
        for line in f:
            if line.startswith("#"):
                continue
            field = line.rstrip("\n").split("\t")
            if field[0] == "render":
                renders.append({"frame": int(field[1]), "clock_at": float(field[2]), "start": float(field[3]),
                                "end": float(field[4]), "thread": int(field[5]) if len(field) > 5 else 0})
            elif field[0] == "shown":
                shown.append({"frame": int(field[1]), "at": float(field[2]),
                              "clock": None if field[3] == "-" else int(field[3]), "from": field[4]})
            elif field[0] == "dropped":
                dropped.append({"frame": int(field[1]), "at": float(field[2])})
    return renders, shown, dropped


def first_run(renders, shown, dropped):
    run = []
    for s in shown:
        if run and s["frame"] <= run[-1]["frame"]:
            break
        run.append(s)
    end = run[-1]["at"] if run else 0.0
    renders = sorted((r for r in renders if r["start"] <= end), key=lambda r: r["start"])
    return renders, run, [d for d in dropped if d["at"] <= end]


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    renders, shown, dropped = first_run(*read(argv[1]))
    ahead = sum(s["from"] == "ahead" for s in shown)
    print(f"renders ahead {len(renders)}; pictures shown {len(shown)} ({ahead} rendered ahead, "
          f"{len(shown) - ahead} in the frame loop); given back unseen {len(dropped)}")
    if len(renders) > 1:
        took = [r["end"] - r["start"] for r in renders]
        span = max(r["end"] for r in renders) - renders[0]["start"]
        print(f"render ms: mean {statistics.mean(took):.1f}, median {statistics.median(took):.1f}, "
              f"min {min(took):.1f}, max {max(took):.1f}")
        for thread in sorted({r["thread"] for r in renders}):
            own = [r for r in renders if r["thread"] == thread]
            if len(own) < 2:
                continue
            idle = [b["start"] - a["end"] for a, b in zip(own, own[1:])]
            busy = sum(r["end"] - r["start"] for r in own)
            print(f"thread ahead {thread}: {len(own)} renders; from a render's end to its next's start, ms: "
                  f"mean {statistics.mean(idle):.2f}, median {statistics.median(idle):.2f}, max {max(idle):.2f}; "
                  f"rendered {busy / span * 100:.1f} % of {span / 1000:.2f} s")
        running = sorted([(r["start"], 1) for r in renders] + [(r["end"], -1) for r in renders])
        at_once, since, spans = 0, running[0][0], Counter()
        for t, step in running:
            spans[at_once] += t - since
            at_once, since = at_once + step, t
        print("renders running at once, share of the time: "
              + ", ".join(f"{k}: {v / span * 100:.1f} %" for k, v in sorted(spans.items())))
        early = sum(r["end"] < r["clock_at"] for r in renders)
        print(f"renders done before the clock came to their frame {early}, after {len(renders) - early}")
    early_shown = [s for s in shown if s["clock"] is not None and s["clock"] < s["frame"]]
    late = Counter(s["clock"] - s["frame"] for s in shown if s["clock"] is not None)
    print("frames the clock was past the frame shown, when shown: "
          + ", ".join(f"{k}: {n}" for k, n in sorted(late.items())))
    print(f"shown before the clock came to their frame: {len(early_shown)}")
    clock_at = {}
    for r in renders:
        clock_at.setdefault(r["frame"], r["clock_at"])
    lateness = [s["at"] - clock_at[s["frame"]] for s in shown if s["from"] == "ahead" and s["frame"] in clock_at]
    if lateness:
        print(f"pictures rendered ahead shown after the clock came to their frame, ms: "
              f"mean {statistics.mean(lateness):.1f}, median {statistics.median(lateness):.1f}, "
              f"min {min(lateness):.1f}, max {max(lateness):.1f}")
    ends = {}
    for r in renders:
        ends.setdefault(r["frame"], r["end"])
    waits = [s["at"] - ends[s["frame"]] for s in shown if s["from"] == "ahead" and s["frame"] in ends]
    if waits:
        print(f"from a render's end to its picture shown, ms: mean {statistics.mean(waits):.1f}, "
              f"median {statistics.median(waits):.1f}, max {max(waits):.1f}")
    if len(shown) > 2:
        print(f"distinct frames a second: {(len(shown) - 2) / ((shown[-1]['at'] - shown[1]['at']) / 1000):.2f}")
    return 1 if early_shown else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
