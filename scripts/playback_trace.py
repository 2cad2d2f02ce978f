#!/usr/bin/env python3
"""Sums up a trace of playback that the studio wrote under KINU_STAGE_AHEAD_TRACE=FILE.

usage: playback_trace.py FILE

Reads the first run of the trace (up to the first picture shown that is not of a later frame
than the last: a second Play starts again) and prints the renders ahead (how long each took and
how long the thread ahead stood idle between them), the pictures shown (rendered ahead or in the
frame loop, and how far the clock was past each frame then) and the pictures given back unseen.
Exits with 1 when a picture was shown before the clock came to its frame, 0 otherwise.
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
                                "end": float(field[4])})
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
        idle = [b["start"] - a["end"] for a, b in zip(renders, renders[1:])]
        span = renders[-1]["end"] - renders[0]["start"]
        print(f"render ms: mean {statistics.mean(took):.1f}, median {statistics.median(took):.1f}, "
              f"min {min(took):.1f}, max {max(took):.1f}")
        print(f"from a render's end to the next's start, ms: mean {statistics.mean(idle):.2f}, "
              f"max {max(idle):.2f}; the thread ahead rendered {sum(took) / span * 100:.1f} % of {span / 1000:.2f} s")
        early = sum(r["end"] < r["clock_at"] for r in renders)
        print(f"renders done before the clock came to their frame {early}, after {len(renders) - early}")
    early_shown = [s for s in shown if s["clock"] is not None and s["clock"] < s["frame"]]
    late = Counter(s["clock"] - s["frame"] for s in shown if s["clock"] is not None)
    print("frames the clock was past the frame shown, when shown: "
          + ", ".join(f"{k}: {n}" for k, n in sorted(late.items())))
    print(f"shown before the clock came to their frame: {len(early_shown)}")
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
