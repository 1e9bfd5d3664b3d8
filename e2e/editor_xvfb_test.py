#!/usr/bin/env python3
"""The editor itself on a real X display, driven by real input events.

Starts Xvfb on a free display. First the README's picture: the editor on a
fresh demo workspace, qvdemo's finished menu as it comes, in ordering mode on
the first category's first page (--docs-screenshot copies it there when every
check passed).

Then it copies QVEdit into another demo workspace and runs it there (the
workspace is the executable's folder). With xdotool: enter ordering mode, add
a dish picture through the edit dialog (default picture), drag it with the
mouse, press the eight nudge keys while another X client (xev) has the
keyboard focus and check that they reached it and that a save writes the
picture where the drag left it; then nudge it one pixel right with Ctrl+Right
with the editor focused, save, and compare the bytes of TXT/layout.txt with
the record the editor must have written. Press "开启服务",
fetch /TXT/layout.txt over HTTP from 127.0.0.1:6061 and, when Chromium is
there, check that the preview page shows the new dish picture where it was
put. Drag it again without Alt so that its left edge snaps to another
element's, save and check the snapped record; drag it with Alt held to where
it would snap without, save and check that it lies exactly there; drag it
twice more, press Ctrl+Z with the main window focused, save and check that
layout.txt holds the picture where the first of the two left it.
Screenshots of the display go to the artefacts folder.

usage: editor_xvfb_test.py --qvdemo EXE --qvedit EXE --artifacts DIR [--docs-screenshot FILE]
"""

import argparse
import os
import re
import shutil
import socket
import subprocess
import sys
import time

# The helper modules are imported from the source tree; write nothing there.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from workspace_fixture import (  # noqa: E402
    BAND, BUTTON_ADD_PICTURE, BUTTON_ORDERING, BUTTON_SERVER, MAIN_TITLE, PAGE_TOP, EditorRun, check,
    demo_page_records, demo_workspace, dish_line, failures, ordering_record, save, settle, stop, strip_codes,
    wait_for_port, write_lines)

PREVIEW_PORT = 6061
# Where a new picture comes: one pixel below the device's top edge, the
# nearest place its record keeps (a stored Y of 0 is read as 61).
ADDED_TOP = BAND + 1

# Edit dialog "编辑": "确定" is a direct child of the dialog; "默认图片" sits in
# a group box on the first tab, whose page starts below the tab bar (its
# height depends on the style and font, hence the list of guesses).
DIALOG_OK = (327, 453)
DEFAULT_PICTURE_X = 8 + 8 + 12 + 30
DEFAULT_PICTURE_Y_IN_PAGE = 8 + 128 + 100 + 10
TAB_PAGE_OFFSETS = (26, 30, 22, 34, 18, 38)

# The screenshot that --docs-screenshot copies: the demo's own menu.
DOCS_SHOT = "editor.png"

DISH = "E0001"
DISH_NAME = "测试鸡丁"
DISH_PRICE = "18"


def prepare_workspace(qvdemo, qvedit, folder):
    demo_workspace(qvdemo, folder, qvedit)
    txt, tp = os.path.join(folder, "TXT"), os.path.join(folder, "TP")
    if not os.path.exists(os.path.join(tp, "noimage.jpg")):
        raise SystemExit("the demo workspace has no TP/noimage.jpg")
    for ext in (".jpg", ".bmp", ".png"):
        if os.path.exists(os.path.join(tp, DISH + ext)):
            raise SystemExit("the demo workspace already has a picture for " + DISH)

    # The test's dish comes first in the dish file, so that the edit dialog
    # offers it first ("全部类别" lists every dish in file order).
    category = next(c for c in strip_codes(os.path.dirname(txt)) if c != "99")
    dishes_path = os.path.join(txt, "菜品表.txt")
    with open(dishes_path, "rb") as f:
        dishes = f.read()
    with open(dishes_path, "wb") as f:
        f.write(dish_line(DISH, category, DISH_NAME, DISH_PRICE, "份") + b"\r\n" + dishes)

    # The page the editor opens first is the first strip entry. Another
    # category's page holds the demo's dishes; saving the first page must
    # leave it alone.
    strip = strip_codes(os.path.dirname(txt))
    first, other = strip[0], strip[1]
    commons = [
        ordering_record("C", "00", 0, 220, 143, 120, 45, "hsy.png", element="001"),
        ordering_record("C", "00", 0, 513, 143, 120, 45, "ydcp.png", element="003"),
    ]
    elsewhere = demo_page_records(other, 1)
    write_lines(os.path.join(txt, "layout.txt"), commons + elsewhere)
    return first, commons, elsewhere, strip.index(other)


def record_files(txt):
    result = {}
    for name in sorted(os.listdir(txt)):
        with open(os.path.join(txt, name), "rb") as f:
            result[name] = f.read()
    return result


def sorted_lines(data):
    return sorted(data.split(b"\r\n"))


def shoot_demo_menu(run, qvdemo, qvedit, shot):
    """The README's picture: qvdemo's finished menu as it comes, in ordering
    mode on the first category's first page. Looking at it changes no record."""
    display = run.display
    folder = os.path.join(run.scratch, "demo")
    demo_workspace(qvdemo, folder, qvedit)
    txt = os.path.join(folder, "TXT")
    made = record_files(txt)
    editor = run.start_editor(folder)
    try:
        main = display.wait_window(MAIN_TITLE, timeout=30)
        if not check(main is not None, "the editor's main window is shown on the demo menu"):
            return
        settle()
        display.click(main, BUTTON_ORDERING)
        settle()
        check(not display.windows("提示"), "the demo menu's ordering mode entered without a notice")
        strip = strip_codes(os.path.dirname(txt))
        first_category = next(c for c in strip if c != "99")
        display.click(main, strip_tile(strip.index(first_category)))
        settle()
        display.screenshot(shot, main)
        # Leaving the set-meal page saved it: its records are written again,
        # at the end of layout.txt. Nothing else may differ.
        now, shown = record_files(txt), "%s/1" % first_category
        check(now.keys() == made.keys() and all(
            now[name] == made[name] or (name == "layout.txt" and sorted_lines(now[name]) == sorted_lines(made[name]))
            for name in made), "showing the demo menu's page %s left its records as qvdemo made them" % shown)
    finally:
        stop(editor)


def add_dish_picture(display, main):
    """"添加图片", then "默认图片" and "确定" in the edit dialog. Returns
    whether the dialog accepted the dish."""
    display.click(main, BUTTON_ADD_PICTURE)
    dialog = display.wait_window("编辑")
    if not check(dialog is not None, "添加图片 opened the edit dialog"):
        return False
    for offset in TAB_PAGE_OFFSETS:
        display.click(dialog, (DEFAULT_PICTURE_X, DEFAULT_PICTURE_Y_IN_PAGE + offset))
        settle()
        display.click(dialog, DIALOG_OK)
        settle()
        if display.wait_gone(dialog, timeout=2):
            print("     (默认图片 hit with the tab page %d pixels below the tab bar's top)" % offset)
            return True
        # Still the own-picture choice: "请选择菜品图片！" is shown; close it and
        # try the next place for "默认图片".
        box = display.wait_window("提示", timeout=2)
        if box:
            display.dismiss(box)
    return False


# The eight nudge keys as xdotool names them.
NUDGE_KEYS = ["ctrl+Left", "ctrl+Up", "ctrl+Right", "ctrl+Down",
              "shift+Left", "shift+Up", "shift+Right", "shift+Down"]


def key_presses(xev_output):
    """The presses of arrow keys with Ctrl or Shift in xev's output, named as in NUDGE_KEYS."""
    found = []
    for state, name in re.findall(r"KeyPress event.*?state 0x([0-9a-f]+), keycode \d+ \(keysym 0x[0-9a-f]+, (\w+)\)",
                                  xev_output, re.S):
        mods = int(state, 16) & 0x5  # Shift 1, Control 4
        if name in ("Left", "Up", "Right", "Down") and mods in (1, 4):
            found.append(("ctrl+" if mods == 4 else "shift+") + name)
    return found


def layout_with(elsewhere, commons, category, top_left):
    """The bytes of layout.txt with the test's dish picture at page
    `top_left` (the record's y is the page's less the band)."""
    record = ordering_record("V", category, 1, top_left[0], top_left[1] - BAND, 300, 180, DISH + ".jpg")
    return b"".join(line + b"\r\n" for line in elsewhere + commons + [record])


def drag_free(display, main, top_left, by):
    """Drags the test's picture, its top-left at page `top_left`, from its
    middle by `by` with Alt held (no snapping); returns where it must be now."""
    middle = (top_left[0] + 150, PAGE_TOP + top_left[1] + 90)
    display.xdotool("keydown", "alt")
    display.drag(main, middle, (middle[0] + by[0], middle[1] + by[1]))
    display.xdotool("keyup", "alt")
    settle()
    return top_left[0] + by[0], top_left[1] + by[1]


def strip_tile(n):
    """The centre of entry n of the category strip (its label lies at page
    (60n + 10, 10), 40 x 40)."""
    return 60 * n + 30, PAGE_TOP + 30


def port_taken(port):
    with socket.socket() as s:
        return s.connect_ex(("127.0.0.1", port)) == 0


def fetch(url):
    result = subprocess.run(["curl", "--silent", "--show-error", "--noproxy", "*",
                             "--max-time", "10", "--dump-header", "-", url],
                            capture_output=True, timeout=30)
    if result.returncode != 0:
        raise RuntimeError("curl failed: %s" % result.stderr.decode(errors="replace"))
    head, _, body = result.stdout.partition(b"\r\n\r\n")
    return head.decode("latin-1"), body


def check_preview_page(category, record_box):
    """The preview page from the editor's own server shows the new picture."""
    import cdp
    with cdp.Browser(1024, 768) as browser:
        browser.navigate("http://127.0.0.1:%d/#order=%s/1" % (PREVIEW_PORT, category))
        browser.wait_for("(() => { const s = document.getElementById('stage');"
                         " return s && s.dataset.state === 'ready'; })()")
        found = browser.evaluate(
            "Array.from(document.querySelectorAll('#stage .el[data-file=\"%s.jpg\"]')).map((e) => ["
            "e.offsetLeft, e.offsetTop, e.offsetWidth, e.offsetHeight,"
            " e.querySelector('.caption .name') && e.querySelector('.caption .name').textContent,"
            " e.querySelector('.caption .price') && e.querySelector('.caption .price').textContent])" % DISH)
        check(found == [record_box + [DISH_NAME, DISH_PRICE + "元/份"]],
              "the preview page from the editor's server shows the new dish picture: %s" % found)


def check_editing(run, args):
    """The edits on the test's workspace, in an editor on `run`'s display."""
    display = run.display
    folder = os.path.join(run.scratch, "workspace")
    category, commons, elsewhere, other_tile = prepare_workspace(args.qvdemo, args.qvedit, folder)
    layout = os.path.join(folder, "TXT", "layout.txt")

    shoot_demo_menu(run, args.qvdemo, args.qvedit, os.path.join(args.artifacts, DOCS_SHOT))

    editor, main_window = run.start_in_ordering(folder)
    if main_window is None:
        return

    if not check(add_dish_picture(display, main_window), "the edit dialog took the dish with the default picture"):
        return
    settle()
    with open(os.path.join(folder, "TP", "noimage.jpg"), "rb") as f:
        default_picture = f.read()
    copied = os.path.join(folder, "TP", DISH + ".jpg")
    check(os.path.exists(copied) and open(copied, "rb").read() == default_picture,
          "the default picture was copied to TP/%s.jpg" % DISH)

    # The new picture lies at page (0, 62), 300 x 180; drag it from its
    # middle by (+100, +50), with Alt held so that it does not snap to
    # the lines of the elements near its new place.
    start = (150, PAGE_TOP + ADDED_TOP + 90)
    display.xdotool("keydown", "alt")
    display.drag(main_window, start, (start[0] + 100, start[1] + 50))
    display.xdotool("keyup", "alt")
    settle()

    # The nudge keys while another X client (xev, which prints the keys
    # it gets) has the keyboard focus: they are that client's, and the
    # page does not move.
    with open(layout, "rb") as f:
        before_keys = f.read()
    xev_log = os.path.join(run.scratch, "xev.log")
    with open(xev_log, "wb") as log:
        run.start(["xev", "-name", "qv-other-client", "-geometry", "200x100+1060+900", "-event", "keyboard"],
                  env=display.env, stdout=log, stderr=subprocess.DEVNULL)
    other_window = display.wait_window("qv-other-client")
    if check(other_window is not None, "another X client is shown"):
        display.xdotool("windowfocus", "--sync", other_window)
        focused = display.xdotool("getwindowfocus").strip()
        check(focused == other_window, "the other client has the keyboard focus")
        for keys in NUDGE_KEYS:
            display.xdotool("key", keys)
        settle()
        with open(xev_log, encoding="latin-1") as f:
            got = key_presses(f.read())
        check(all(k in got for k in NUDGE_KEYS), "the other client got every nudge key: %s" % got)
        with open(layout, "rb") as f:
            check(f.read() == before_keys, "TXT/layout.txt kept its bytes while the other client had the keys")
    unmoved = save(display, main_window, layout)
    if not check(unmoved == layout_with(elsewhere, commons, category, (100, 112)),
                 "keys typed into another program did not move or resize the picture"):
        print("saved:   ", unmoved)

    # With the editor's window focused, Ctrl+Right nudges one pixel right.
    display.xdotool("windowfocus", "--sync", main_window)
    display.xdotool("key", "ctrl+Right")
    settle()
    saved = save(display, main_window, layout)
    display.screenshot(os.path.join(args.artifacts, "editor-saved.png"), main_window)

    expected = layout_with(elsewhere, commons, category, (101, 112))
    if not check(saved == expected, "TXT/layout.txt holds the moved and nudged dish picture"):
        print("expected:", expected)
        print("saved:   ", saved)

    display.click(main_window, BUTTON_SERVER)
    try:
        wait_for_port(PREVIEW_PORT, editor, timeout=10)
        served = True
    except RuntimeError as error:
        served = check(False, "开启服务 started the server: %s" % error)
    if served:
        check(not display.windows("提示"), "the server started without a notice")
        head, body = fetch("http://127.0.0.1:%d/TXT/layout.txt" % PREVIEW_PORT)
        check(head.startswith("HTTP/1.") and " 200" in head.split("\r\n")[0], "GET /TXT/layout.txt: 200")
        check("text/html;Charset=utf-8" in head, "sent as text/html;Charset=utf-8")
        check(body == saved, "the server sends layout.txt byte for byte")
        if shutil.which("chromium"):
            check_preview_page(category, [101, 112, 300, 180])

    # A drag that ends 3 pixels right of the right edge of the common
    # picture ydcp.png (page x 513 + 120) snaps onto it; its other edges
    # stay far from every line (the page's centre is near x 513). The
    # picture lies at page (101, 112), 300 x 180.
    middle = (101 + 150, PAGE_TOP + 112 + 90)
    display.drag(main_window, middle, (middle[0] + 535, middle[1] + 300))
    settle()
    snapped = save(display, main_window, layout)
    expected = layout_with(elsewhere, commons, category, (633, 412))
    if not check(snapped == expected, "the drag snapped the picture's left edge to x 633"):
        print("expected:", expected)
        print("saved:   ", snapped)

    # Drags with Alt held place the picture freely. This one ends with its
    # left edge 2 pixels right of ydcp.png's (page x 513), where it would
    # snap without Alt; saved, layout.txt shows the drag's very place.
    at = drag_free(display, main_window, (633, 412), (-118, -60))
    freed = save(display, main_window, layout)
    if not check(freed == layout_with(elsewhere, commons, category, at),
                 "the Alt-held drag moved the picture to page %s without snapping" % (at,)):
        print("saved:   ", freed)

    # Two more free drags, then Ctrl+Z while the main window has the
    # keyboard focus: it takes back the last drag only, so layout.txt shows
    # the first one's effect. Had the last drag been lost, Ctrl+Z would
    # take back the first one; had the first been lost, the picture would
    # stand elsewhere.
    first = drag_free(display, main_window, at, (60, 50))
    last = drag_free(display, main_window, first, (50, 40))
    display.xdotool("windowfocus", "--sync", main_window)
    display.xdotool("key", "ctrl+z")
    settle()
    undone = save(display, main_window, layout)
    if not check(undone == layout_with(elsewhere, commons, category, first),
                 "Ctrl+Z took back the last drag only: the picture at page %s, not %s or %s"
                 % (first, last, at)):
        print("saved:   ", undone)

    # As it stands now, for the artefacts: the test's page, and the other
    # category's page it wrote.
    display.screenshot(os.path.join(args.artifacts, "editor-edited.png"), main_window)
    display.click(main_window, strip_tile(other_tile))
    settle()
    display.screenshot(os.path.join(args.artifacts, "editor-other-category.png"), main_window)
    display.screenshot(os.path.join(args.artifacts, "editor-display.png"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qvdemo", required=True)
    parser.add_argument("--qvedit", required=True)
    parser.add_argument("--artifacts", required=True)
    parser.add_argument("--docs-screenshot")
    args = parser.parse_args()
    os.makedirs(args.artifacts, exist_ok=True)

    # Tests that use the port hold the ctest lock qv_port_6061; anything else
    # on it gets a short while to go away.
    deadline = time.monotonic() + 20
    while port_taken(PREVIEW_PORT):
        if time.monotonic() > deadline:
            raise SystemExit("port %d is in use; the editor's server needs it" % PREVIEW_PORT)
        time.sleep(0.5)

    with EditorRun(args.artifacts, "editor") as run:
        check_editing(run, args)

    if failures:
        print("\n%d check(s) failed" % len(failures))
        return 1
    if args.docs_screenshot:
        # Only a screenshot of a run that passed goes into the documentation.
        shutil.copyfile(os.path.join(args.artifacts, DOCS_SHOT), args.docs_screenshot)
    print("\nall checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
