#!/usr/bin/env python3
"""The editor's page beside the preview page of the same workspace.

Makes the demo workspace with qvdemo, serves it with qvserve and opens the
preview page in headless Chromium; runs the editor's main window on the same
workspace through qv_editor_probe, which presses the window's own buttons and
reports the shown page's elements from the bottom of the stacking up. On
every page of the demo (every home level a picture opens, every category's
pages) and after edits on 热菜's second page (a picture added and saved, then
dragged over the dish list and saved, then the category left and entered
again) the two must show the same elements in the same stacking, each at the
same place and size within one pixel. Screenshots of the preview go to the
artefacts folder.

usage: editor_beside_preview_test.py --qvdemo EXE --qvserve EXE --probe EXE --artifacts DIR
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

# The helper modules are imported from the source tree; write nothing there.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cdp  # noqa: E402
from workspace_fixture import (  # noqa: E402
    check, demo_workspace, failures, free_port, quiet_env, stop, strip_codes, wait_for_port)

ORDERING_ENTRY = "20000"
ADMIN_ENTRY = "10000"
ROOT = "00001"
TOLERANCE = 1
# A picture of the demo's TP, added as a plain picture.
ADDED = "lv_31002.png"


class Editor:
    """qv_editor_probe on the workspace: one command, one JSON answer."""

    def __init__(self, probe, folder, env, log):
        self.process = subprocess.Popen([probe, folder], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=log, env=env, text=True, encoding="utf-8")

    def run(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        if not line:
            raise SystemExit("the editor probe ended at: " + command)
        answer = json.loads(line)
        if "error" in answer:
            raise SystemExit("the editor probe refused %r: %s" % (command, answer["error"]))
        check(not answer["failures"], "%s: no failure in the editor %s" % (command, answer["failures"]))
        return answer

    def close(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            stop(self.process)


PREVIEW_ELEMENTS = """
(() => {
  const s = document.getElementById('stage');
  return {
    view: s.dataset.view, skipped: s.dataset.skipped || null,
    elements: Array.from(s.querySelectorAll(':scope > .el')).map((e) => {
      const item = { kind: e.dataset.kind, box: [e.offsetLeft, e.offsetTop, e.offsetWidth, e.offsetHeight] };
      if (e.dataset.kind === 'G') item.dishIds = e.dataset.dishIds;
      else { item.file = e.dataset.file; item.id = e.dataset.id; }
      return item;
    }),
  };
})()
"""


def preview_hash(view):
    kind, _, rest = view.partition(":")
    return ("#level=" if kind == "level" else "#order=") + rest


def preview(browser, port, view):
    """The preview page's elements for the editor's view, read afresh."""
    browser.navigate("about:blank")
    browser.wait_for("location.href === 'about:blank'")
    browser.navigate("http://127.0.0.1:%d/%s" % (port, preview_hash(view)))
    browser.wait_for("(() => { const s = document.getElementById('stage');"
                     " return s && s.dataset.state === 'ready' && s.dataset.view === %s; })()" % json.dumps(view))
    return browser.evaluate(PREVIEW_ELEMENTS)


def key(element):
    return (element["kind"], element.get("file") or element.get("dishIds"))


def describe(elements):
    return ", ".join("%s %s %s" % (e["kind"], e.get("file") or e.get("dishIds"), e["box"]) for e in elements)


def compare(editor_answer, browser, port, what):
    """Both pages show the same elements, stacked alike, at the same places."""
    view = editor_answer["view"]
    shown = preview(browser, port, view)
    ours, theirs = editor_answer["elements"], shown["elements"]
    check(shown["skipped"] is None, "%s (%s): the preview left no record out" % (what, view))
    same_stacking = [key(e) for e in ours] == [key(e) for e in theirs]
    places = same_stacking and all(
        all(abs(a - b) <= TOLERANCE for a, b in zip(e["box"], p["box"])) for e, p in zip(ours, theirs))
    if not check(same_stacking and places and ours,
                 "%s (%s): %d elements, the same stacking and places in the editor and the preview"
                 % (what, view, len(ours))):
        print("     editor, bottom first:  " + describe(ours))
        print("     preview, bottom first: " + describe(theirs))
    return ours


def home_paths(folder):
    """For every level a home picture opens: the element ids to open from the
    root, in the order of the records."""
    records = []
    with open(os.path.join(folder, "TXT", "process.txt"), "rb") as f:
        for line in f.read().split(b"\r\n"):
            if line[:1] == b"T":
                records.append((line[1:6].decode(), line[6:11].decode()))
    paths, todo = {ROOT: []}, [ROOT]
    while todo:
        level = todo.pop(0)
        for screen, element in records:
            if screen == level and element not in (ORDERING_ENTRY, ADMIN_ENTRY) and element not in paths:
                paths[element] = paths[level] + [element]
                todo.append(element)
    return paths


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qvdemo", required=True)
    parser.add_argument("--qvserve", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()
    os.makedirs(args.artifacts, exist_ok=True)

    scratch = tempfile.mkdtemp(prefix="qv-beside-e2e-")
    folder = os.path.join(scratch, "demo")
    env = quiet_env(scratch)
    demo_workspace(args.qvdemo, folder)
    port = free_port()
    log = open(os.path.join(args.artifacts, "editor-beside-preview.log"), "wb")
    server = subprocess.Popen([args.qvserve, folder, str(port)], stdout=log, stderr=log, env=env)
    editor = None
    try:
        wait_for_port(port, server)
        editor = Editor(args.probe, folder, env, log)
        with cdp.Browser(1024, 768) as browser:
            # Every home level a picture opens, reached from the root.
            for level, path in sorted(home_paths(folder).items()):
                answer = editor.run("home")
                for element in path:
                    answer = editor.run("open " + element)
                if check(answer.get("view") == "level:" + level, "the editor shows level " + level):
                    compare(answer, browser, port, "home level")

            # Every category's first page, and 热菜's second one.
            editor.run("order")
            for code in strip_codes(folder):
                compare(editor.run("category " + code), browser, port, "ordering page")
            editor.run("category 01")
            page = editor.run("next")
            check(page.get("view") == "order:01/2", "the editor shows 热菜's second page")
            compare(page, browser, port, "ordering page")

            # A picture added there and saved at once: where it came, it stays.
            added = editor.run("add " + ADDED)
            check(not added["messages"], "the picture was added without a message: %s" % added["messages"])
            check(any(e.get("file") == ADDED for e in added["elements"]), "the added picture is on the page")
            compare(editor.run("save"), browser, port, "added and saved")

            # Dragged over the dish list and saved: the one lying on top in
            # the editor lies on top in the preview.
            editor.run("drag 450 100")
            saved = compare(editor.run("save"), browser, port, "dragged over the dish list and saved")
            picture = [n for n, e in enumerate(saved) if e.get("file") == ADDED]
            table = [n for n, e in enumerate(saved) if e["kind"] == "G"]
            check(picture and table, "the saved page holds the picture and the dish list")
            with open(os.path.join(args.artifacts, "beside-preview-edited.png"), "wb") as f:
                f.write(browser.screenshot())

            # The category left and entered again shows the page as saved.
            editor.run("category 02")
            editor.run("category 01")
            again = editor.run("next")
            # (The common pictures' records follow whichever page was saved
            # last, so only the page's own elements keep their order.)
            places = lambda elements: sorted((key(e), e["box"]) for e in elements)
            own = lambda elements: [key(e) for e in elements if e["kind"] != "C"]
            check(places(again["elements"]) == places(saved) and own(again["elements"]) == own(saved),
                  "entered again, the editor shows the page as it was saved: %s" % describe(again["elements"]))
            compare(again, browser, port, "entered again")
    finally:
        if editor is not None:
            editor.close()
        stop(server)
        log.close()
        shutil.rmtree(scratch, ignore_errors=True)

    if failures:
        print("\n%d check(s) failed" % len(failures))
        return 1
    print("\nall checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
