#!/usr/bin/env python3
"""Several pictures lined up by hand on a real X display.

Starts Xvfb on a free display and the editor in a demo workspace whose first
ordering page holds a row of three pictures at uneven places. With xdotool:
enter ordering mode, draw a rubber band from empty page space around the
row, align their tops (Alt+W) and distribute them with equal gaps
(Alt+Shift+H); Ctrl+Z twice and save: the row is back where it was; band,
align and distribute again, save, and compare TXT/layout.txt byte for byte
with the records the editor must have written. Screenshots go to the artefacts folder.

usage: editor_distribute_test.py --qvdemo EXE --qvedit EXE --artifacts DIR
"""

import argparse
import os
import sys

# The helper modules are imported from the source tree; write nothing there.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from workspace_fixture import (  # noqa: E402
    BAND, PAGE_TOP, EditorRun, check, demo_page_records, demo_workspace, ordering_record, outcome, png, save, settle,
    strip_codes, write_lines)

# The row on the page, (x, page top): 300 x 180 pictures at uneven gaps and
# tops. Together x 20 to 1004.
ROW = [(20, 400), (380, 430), (704, 415)]
SIZE = (300, 180)
# Distributed: the ends stay, the room of 84 splits into gaps of 42; the tops
# aligned to the highest.
DISTRIBUTED = [(20, 400), (362, 400), (704, 400)]
NAMES = ["row%d.png" % i for i in range(len(ROW))]


def prepare_workspace(qvdemo, qvedit, folder):
    demo_workspace(qvdemo, folder, qvedit)
    for n, name in enumerate(NAMES):
        with open(os.path.join(folder, "TP", name), "wb") as f:
            f.write(png(60, 36, (40 + 60 * n, 120, 200 - 50 * n)))
    strip = strip_codes(folder)
    first, other = strip[0], strip[1]
    # Another category's page, and the common pictures every page shows
    # (above the row, out of the band's reach).
    elsewhere = demo_page_records(other, 1) + [
        ordering_record("C", "00", 0, 220, 143, 120, 45, "hsy.png", element="001"),
        ordering_record("C", "00", 0, 513, 143, 120, 45, "ydcp.png", element="003"),
    ]
    write_lines(os.path.join(folder, "TXT", "layout.txt"), elsewhere + row_records(first, ROW))
    return first, elsewhere


def row_records(category, places):
    """The row's records (a record's y is the page's less the band)."""
    return [ordering_record("V", category, 1, x, y - BAND, SIZE[0], SIZE[1], name)
            for (x, y), name in zip(places, NAMES)]


def keys(display, main, *names):
    display.xdotool("windowfocus", "--sync", main)
    for name in names:
        display.xdotool("key", name)
        settle()


def check_distributing(run, args):
    """The row banded, aligned, distributed, undone and saved, in an editor on
    `run`'s display."""
    display = run.display
    folder = os.path.join(run.scratch, "workspace")
    category, elsewhere = prepare_workspace(args.qvdemo, args.qvedit, folder)
    layout = os.path.join(folder, "TXT", "layout.txt")
    with open(layout, "rb") as f:
        written = f.read()

    # Its preview server is never started here.
    _, main_window = run.start_in_ordering(folder)
    if main_window is None:
        return

    # The band: from empty page space left of and above the row to below
    # its right end; it touches all three.
    start = (8, PAGE_TOP + 380)
    end = (1015, PAGE_TOP + 640)
    display.drag(main_window, start, end, steps=12)
    settle()
    display.screenshot(os.path.join(args.artifacts, "distribute-selected.png"), main_window)

    keys(display, main_window, "alt+w", "alt+shift+h")
    display.screenshot(os.path.join(args.artifacts, "distribute-done.png"), main_window)
    expected = b"".join(line + b"\r\n" for line in elsewhere + row_records(category, DISTRIBUTED))
    check(written != expected, "the row was not distributed to begin with")

    # Each was one step: two Ctrl+Z put the row back as it was, two
    # Ctrl+Y take both steps again.
    keys(display, main_window, "ctrl+z", "ctrl+z")
    undone = save(display, main_window, layout)
    if not check(undone == written, "two Ctrl+Z put the row back where it was"):
        print("saved:   ", undone)
    # The undo leaves only the last picked selected: the band again.
    display.drag(main_window, start, end, steps=12)
    settle()
    keys(display, main_window, "alt+w", "alt+shift+h")
    saved = save(display, main_window, layout)
    if not check(saved == expected, "TXT/layout.txt holds the row with its tops aligned and equal gaps"):
        print("expected:", expected)
        print("saved:   ", saved)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qvdemo", required=True)
    parser.add_argument("--qvedit", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()
    os.makedirs(args.artifacts, exist_ok=True)

    with EditorRun(args.artifacts, "distribute") as run:
        check_distributing(run, args)

    return outcome()


if __name__ == "__main__":
    sys.exit(main())
