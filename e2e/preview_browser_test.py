#!/usr/bin/env python3
"""The preview page in a real browser.

Makes a demo workspace, adds known records, catalogue lines and pictures,
serves it with the preview server alone (qvserve, on a free loopback port) and
loads the page in headless Chromium through the DevTools pipe. Checks that the
elements of a home level and of an ordering page stand at their record
positions and sizes with the catalogue's names and prices, that real mouse
clicks on a level picture, the ordering entry, the category strip and the page
buttons open what they lead to, and that the pictures are really drawn there
(pixels of the screenshot). Screenshots go to the artefacts folder.

usage: preview_browser_test.py --qvdemo EXE --qvserve EXE --web DIR
                               --artifacts DIR [--docs-screenshot FILE]
--docs-screenshot copies one screenshot of a passing run there (for the README).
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
    DEMO_DISHES, DEMO_TABLE, Image, append_lines, check, demo_dish_box, demo_page_records,
    demo_workspace, dish_line, failures, write_lines, free_port, gbk, home_background, home_record,
    near, ordering_background, ordering_record, png, set_meal_item_line,
    set_meal_line, stop, strip_codes, wait_for_port)

# Colours of the test's own pictures, told apart in the screenshot.
BACKGROUND = (30, 110, 60)
LEVEL_PICTURE = (200, 40, 40)
PLAIN_PICTURE = (40, 40, 200)
DISH_1 = (230, 160, 20)
DISH_2 = (150, 20, 150)
SET_MEAL = (20, 160, 160)

LEVEL = "31415"           # a level of the test's own below the root
SUB_LEVEL = "27182"
CATEGORY = "E9"           # a category of the test's own, two pages

# The screenshot that --docs-screenshot copies: the demo's own menu.
DOCS_SHOT = "preview-demo.png"

ARTIFACTS = ["."]   # set by main()


# -- the workspace ------------------------------------------------------------

def columns_of_lines(path, first, last):
    """Values of the given byte columns of every line of a file."""
    if not os.path.exists(path):
        return []
    with open(path, "rb") as f:
        return [line.rstrip(b"\r")[first - 1:last] for line in f.read().split(b"\n")]


def make_workspace(qvdemo, web, folder):
    demo_workspace(qvdemo, folder)
    txt, tp = os.path.join(folder, "TXT"), os.path.join(folder, "TP")

    # The demo generator installs the preview page into a workspace without one.
    for name in ("index.html", "menu.js", "menu.css"):
        with open(os.path.join(web, name), "rb") as f:
            source = f.read()
        installed = os.path.join(folder, name)
        check(os.path.exists(installed) and open(installed, "rb").read() == source,
              "the demo workspace holds the preview page's %s" % name)

    pictures = {
        "e2e_bg.png": (64, 48, BACKGROUND),
        "e2e_level.png": (190, 140, LEVEL_PICTURE),
        "e2e_plain.png": (190, 140, PLAIN_PICTURE),
        "测试图片.png": (190, 140, PLAIN_PICTURE),
        "E0001.png": (290, 170, DISH_1),
        "E0002.png": (290, 150, DISH_2),
        "Q1.png": (290, 170, SET_MEAL),
    }
    for name, (w, h, rgb) in pictures.items():
        with open(os.path.join(tp, name), "wb") as f:
            f.write(png(w, h, rgb))

    # Catalogue lines of the test's own, after the demo's (the first match
    # wins, so the ids must be new).
    dishes = os.path.join(txt, "菜品表.txt")
    taken = set(columns_of_lines(dishes, 1, 5))
    for dish in (b"E0001", b"E0002", b"E0003", b"E0004"):
        if dish in taken:
            raise SystemExit("the demo catalogue already has dish %s" % dish.decode())
    append_lines(dishes, [
        dish_line("E0001", CATEGORY, "宫保鸡丁", "  12.50", "份"),
        dish_line("E0002", CATEGORY, "清蒸鲈鱼", "0", "条"),
        dish_line("E0003", CATEGORY, "米饭", "2", "碗"),
    ])
    append_lines(os.path.join(txt, "菜品类别表.txt"), [gbk(CATEGORY + "测试菜")])
    meals = os.path.join(txt, "菜品套餐表.txt")
    if b"Q1" in columns_of_lines(meals, 1, 2):
        raise SystemExit("the demo catalogue already has set meal Q1")
    append_lines(meals, [set_meal_line("Q1", "商务套餐")])
    append_lines(os.path.join(txt, "菜品套餐内容表.txt"), [
        set_meal_item_line("Q1", "20", True),
        set_meal_item_line("Q1", "16", True),
        set_meal_item_line("Q1", "5", False),
    ])

    # Home (the demo's record files are empty until the editor seeds them):
    # the three default records, the administrator entry, a root background
    # and a picture opening the test's level, which has a background and one
    # picture whose width is written "0" (shown 61 wide).
    write_lines(os.path.join(txt, "process.txt"), [
        home_record("C", "00001", "50000", "00000", 100, 40, 160, 60, "hsy.png"),
        home_record("C", "00001", "60000", "00000", 400, 40, 160, 60, "syj.png"),
        home_record("T", "00001", "20000", "00000", 150, 200, 213, 307, "dh_meal.png"),
        home_record("T", "00001", "10000", "00000", 880, -40, 120, 60, "enter.png"),
        home_background("00001", "bg_home.jpg"),
        home_record("T", "00001", LEVEL, "00000", 600, 300, 200, 150, "e2e_level.png"),
        home_background(LEVEL, "e2e_bg.png"),
        home_record("T", LEVEL, SUB_LEVEL, "00001", 50, 100, 0, 80, "e2e_plain.png"),
        # A second way into the ordering screen, from the test's level.
        home_record("T", LEVEL, "20000", "00001", 700, 300, 213, 307, "dh_meal.png"),
    ])

    # Ordering: the two default common pictures; a page of the demo's dishes
    # (category 01, page 1: background, six dish pictures, a table); and the
    # test's category E9 with a page 1 and a page 2. Page 2 holds a
    # background, two dish pictures (one with the no-thumbnail flag and a Y of
    # "0"), a set meal, a plain picture with a Chinese name and a table of
    # eleven dish ids.
    ids = "E0001E0002E0003E0004E0001E0002E0003E0001E0002E0003E0001"
    demo = demo_page_records("01", 1)
    write_lines(os.path.join(txt, "layout.txt"), [
        ordering_record("C", "00", 0, 220, 143, 120, 45, "hsy.png", element="001"),
        ordering_record("C", "00", 0, 513, 143, 120, 45, "ydcp.png", element="003"),
    ] + demo + [
        ordering_record("V", CATEGORY, 1, 600, 300, 300, 180, "E0003.png"),
        # A table too low for its four rows: the rows that fit are shown.
        ordering_record("G", CATEGORY, 1, 20, 400, 400, 100, "E0001E0002E0003E0004"),
        ordering_background(CATEGORY, 2, "e2e_bg.png"),
        ordering_record("V", CATEGORY, 2, 20, 40, 300, 200, "E0001.png"),
        ordering_record("V", CATEGORY, 2, 340, 0, 300, 180, "E0002.pngN"),
        ordering_record("V", CATEGORY, 2, 660, 40, 300, 200, "Q1.png"),
        ordering_record("V", CATEGORY, 2, 20, 330, 200, 150, "测试图片.png"),
        ordering_record("G", CATEGORY, 2, 340, 330, 440, 400, ids),
        # Left out by the page, without harm to the rest: an empty line, a
        # short line and a record whose X is no number.
        b"",
        b"002",
        b"002V002" + gbk(CATEGORY) + b"002" + b"12a 40  300 200 E0001.png",
    ])


def demo_dish(folder, dish):
    """(name, price text as shown, unit) of a dish of the demo catalogue, read
    here on its own from the byte columns: name 8-25, price 26-34, unit 58-59."""
    for line in columns_of_lines(os.path.join(folder, "TXT", "菜品表.txt"), 1, 10000):
        if line[:5] == dish.encode():
            value = float(line[25:34].strip())
            price = str(int(value)) if value.is_integer() else repr(value)
            return line[7:25].decode("gbk").strip(), price, line[57:59].strip().decode("gbk")
    raise SystemExit("the demo catalogue has no dish " + dish)


def home_common_records(folder):
    """(X, Y + 61, W, H, file) of every "C" record of process.txt."""
    found = []
    for line in columns_of_lines(os.path.join(folder, "TXT", "process.txt"), 1, 10000):
        if line[:1] == b"C":
            w = int(line[24:28])
            found.append((int(line[16:20]), int(line[20:24]) + 61, 61 if w == 0 else w,
                          int(line[28:32]), line[32:].strip().decode("gbk")))
    return found


def ordering_common_records(folder):
    found = []
    for line in columns_of_lines(os.path.join(folder, "TXT", "layout.txt"), 1, 10000):
        if line[:4] == b"002C":
            y = int(line[16:20])
            name = line[28:].strip()
            if name.endswith(b"N"):
                name = name[:-1]
            found.append((int(line[12:16]), (61 if y == 0 else y) + 61, int(line[20:24]),
                          int(line[24:28]), name.decode("gbk")))
    return found


# -- the page -----------------------------------------------------------------

ELEMENTS = """
Array.from(document.querySelectorAll('#stage .el')).map((e) => ({
  kind: e.dataset.kind, id: e.dataset.id || null, file: e.dataset.file || null,
  href: e.getAttribute('href'), thumb: e.dataset.thumb || null,
  box: [e.offsetLeft, e.offsetTop, e.offsetWidth, e.offsetHeight],
  loaded: Array.from(e.querySelectorAll('img')).every((i) => i.complete && i.naturalWidth > 0),
  name: e.querySelector('.caption .name') ? e.querySelector('.caption .name').textContent : null,
  price: e.querySelector('.caption .price') ? e.querySelector('.caption .price').textContent : null,
  rows: Array.from(e.querySelectorAll('.row')).map((r) => [
    r.dataset.dishId, r.querySelector('.name').textContent.trim(), r.querySelector('.price').textContent]),
}))
"""


def wait_view(browser, view):
    return browser.wait_for(
        "(() => { const s = document.getElementById('stage');"
        " return s && s.dataset.state === 'ready' && s.dataset.view === %s"
        " && Array.from(document.images).every((i) => i.complete); })()" % json.dumps(view))


def current_view(browser):
    return browser.evaluate("document.getElementById('stage').dataset.view")


def elements(browser):
    return browser.evaluate(ELEMENTS)


def find(items, **fields):
    return [e for e in items if all(e.get(k) == v for k, v in fields.items())]


def one(items, what, **fields):
    found = find(items, **fields)
    check(len(found) == 1, "%s: exactly one element %s (found %d)" % (what, fields, len(found)))
    return found[0] if found else None


def click_centre(browser, selector):
    """A real mouse click on the element the selector finds: at its centre, or,
    when something else lies on top there, at the nearest point of a grid over
    it where the element itself is hit."""
    point = browser.evaluate("""(() => {
      const e = document.querySelector(%s);
      if (!e) return null;
      const r = e.getBoundingClientRect();
      const cx = r.left + r.width / 2, cy = r.top + r.height / 2;
      let best = null;
      for (let i = 1; i < 10; i++)
        for (let j = 1; j < 10; j++) {
          const x = r.left + r.width * i / 10, y = r.top + r.height * j / 10;
          if (!e.contains(document.elementFromPoint(x, y))) continue;
          const d = (x - cx) ** 2 + (y - cy) ** 2;
          if (!best || d < best[2]) best = [x, y, d];
        }
      return best; })()""" % json.dumps(selector))
    if not check(point is not None, "something to click: " + selector):
        raise SystemExit("cannot click " + selector)
    browser.click(point[0], point[1])


def free_background_point(browser):
    """A point of the stage where the background picture itself is on top."""
    return browser.evaluate("""(() => {
      for (let y = 700; y > 70; y -= 23)
        for (let x = 1010; x > 0; x -= 29) {
          const e = document.elementFromPoint(x, y);
          if (e && e.classList.contains('background')) return [x, y];
        }
      return null; })()""")


def pixel_at(shot, x, y):
    return shot.pixel(int(x), int(y))


def check_home(browser, folder, artifacts):
    wait_view(browser, "level:00001")
    root = elements(browser)
    entry = one(root, "root level", id=LEVEL)
    if entry:
        check(entry["box"] == [600, 361, 200, 150], "level picture at (X, Y + 61) with W x H: %s" % entry["box"])
        check(entry["href"] == "#level=" + LEVEL, "level picture leads to its level: %s" % entry["href"])
        check(entry["loaded"], "level picture loaded")
    ordering = one(root, "root level", id="20000")
    if ordering:
        check(ordering["href"] == "#order", "the ordering entry leads to the ordering screen")
    admin = one(root, "root level", id="10000")
    if admin:
        check(admin["box"] == [880, 21, 120, 60] and admin["href"] is None,
              "the administrator entry is shown and opens nothing")
    background = browser.evaluate("document.querySelector('#stage img.background').dataset.file")
    check(background == "bg_home.jpg", "root background: %s" % background)
    commons = home_common_records(folder)
    check(len(commons) > 0, "the home file has common records")
    check(not find(root, kind="C"), "no common element shown on the root level")

    # A real click on the level picture opens the level.
    click_centre(browser, '#stage .el[data-id="%s"]' % LEVEL)
    wait_view(browser, "level:" + LEVEL)
    check(current_view(browser) == "level:" + LEVEL, "a click on the level picture opened level " + LEVEL)
    level = elements(browser)
    picture = one(level, "level " + LEVEL, id=SUB_LEVEL)
    if picture:
        check(picture["box"] == [50, 161, 61, 80], "a W of 0 is drawn 61 wide: %s" % picture["box"])
        check(picture["href"] == "#level=" + SUB_LEVEL, "sub-level picture leads to " + SUB_LEVEL)
    shown = sorted((tuple(e["box"]), e["file"]) for e in find(level, kind="C"))
    expected = sorted(((x, y, w, h), f) for x, y, w, h, f in commons)
    check(shown == expected, "common elements shown on level %s at their records: %s" % (LEVEL, shown))
    background = browser.evaluate(
        "(() => { const b = document.querySelector('#stage img.background');"
        " return b && [b.dataset.file, b.offsetLeft, b.offsetTop, b.offsetWidth, b.offsetHeight]; })()")
    check(background == ["e2e_bg.png", 0, 0, 1024, 768], "level background stretched over the stage: %s" % background)

    data = browser.screenshot()
    with open(os.path.join(artifacts, "preview-level.png"), "wb") as f:
        f.write(data)
    shot = Image(data)
    check(near(pixel_at(shot, 80, 201), PLAIN_PICTURE), "the level's picture is drawn at its place")
    point = free_background_point(browser)
    check(point is not None and near(pixel_at(shot, *point), BACKGROUND),
          "the background picture is drawn (at %s)" % (point,))

    # The way back up, by a real click.
    check(not browser.evaluate("!!document.querySelector('#stage [data-nav=\"up\"]')"),
          "no 上一级 in the control bar where the device's syj.png is shown")
    click_centre(browser, '#stage .el[data-kind="C"][data-id="60000"]')
    wait_view(browser, "level:00001")
    check(current_view(browser) == "level:00001", "syj.png returns to the root level")


def check_ordering(browser, folder, artifacts):
    # A real click on the ordering entry opens the first category's page 1.
    codes = strip_codes(folder)
    click_centre(browser, '#stage .el[data-id="20000"]')
    wait_view(browser, "order:%s/1" % codes[0])
    check(current_view(browser) == "order:%s/1" % codes[0], "the ordering entry opened the first category")
    strip = browser.evaluate(
        "Array.from(document.querySelectorAll('#stage .strip-tile')).map((t) => ["
        "t.dataset.code, t.offsetLeft, t.offsetTop, t.offsetWidth, t.offsetHeight,"
        " t.querySelector('.label').textContent, t.classList.contains('selected')])")
    check([t[0] for t in strip] == codes, "category strip: %s, expected %s" % ([t[0] for t in strip], codes))
    check(codes[0] == "99", "set meals come first in the strip")
    check(all(t[1:5] == [60 * n, 0, 60, 60] for n, t in enumerate(strip)), "strip tiles 60 x 60 side by side")
    check([t[6] for t in strip] == [n == 0 for n in range(len(strip))], "the first category is marked")
    mine = [t for t in strip if t[0] == CATEGORY]
    check(bool(mine) and mine[0][5] == "测试\n菜", "a name over 4 bytes is broken after 4 bytes: %r"
          % (mine[0][5] if mine else None))

    # The demo's dishes, by a real click on the strip tile of category 01.
    click_centre(browser, '#stage .strip-tile[data-code="01"]')
    wait_view(browser, "order:01/1")
    check(current_view(browser) == "order:01/1", "the strip tile opened category 01")
    page = elements(browser)
    for n, dish in enumerate(DEMO_DISHES):
        name, price, unit = demo_dish(folder, dish)
        found = one(page, "demo page", file=dish + ".jpg")
        if found:
            x, y, w, h = demo_dish_box(n)
            check(found["box"] == [x, y + 61, w, h] and found["loaded"],
                  "demo dish %s at its record: %s" % (dish, found["box"]))
            check((found["name"], found["price"]) == (name, price + "元/" + unit),
                  "demo dish %s captioned %s %s" % (dish, found["name"], found["price"]))
    tables = find(page, kind="G")
    if check(len(tables) == 1, "one table on the demo page"):
        wanted = [[d, demo_dish(folder, d)[0], demo_dish(folder, d)[1] + "元/" + demo_dish(folder, d)[2]]
                  for d in DEMO_TABLE]
        check(tables[0]["rows"] == wanted, "demo table rows: %s" % tables[0]["rows"])
    with open(os.path.join(artifacts, "preview-demo-page.png"), "wb") as f:
        f.write(browser.screenshot())

    # The test's category, by a real click on its strip tile, then page 2.
    click_centre(browser, '#stage .strip-tile[data-code="%s"]' % CATEGORY)
    wait_view(browser, "order:%s/1" % CATEGORY)
    check(current_view(browser) == "order:%s/1" % CATEGORY, "the strip tile opened category " + CATEGORY)
    check(browser.evaluate("document.querySelector('#stage [data-nav=counter]').textContent") == "1/2",
          "category %s has two pages" % CATEGORY)
    click_centre(browser, '#stage [data-nav="next"]')
    wait_view(browser, "order:%s/2" % CATEGORY)
    check(current_view(browser) == "order:%s/2" % CATEGORY, "下一页 opened page 2")

    page = elements(browser)
    dish = one(page, "page 2", file="E0001.png")
    if dish:
        check(dish["box"] == [20, 101, 300, 200], "dish picture box %s" % dish["box"])
        check((dish["name"], dish["price"]) == ("宫保鸡丁", "12.5元/份"),
              "dish caption from the catalogue: %s %s" % (dish["name"], dish["price"]))
        check(dish["thumb"] == "on" and dish["loaded"], "dish picture loaded, thumbnail on")
    free = one(page, "page 2", file="E0002.png")
    if free:
        check(free["box"] == [340, 122, 300, 180], "a Y of 0 is drawn at top 122: %s" % free["box"])
        check((free["name"], free["price"]) == ("清蒸鲈鱼", None), "a price of 0 is not shown: %s" % free["price"])
        check(free["thumb"] == "off", "the flag N turns the thumbnail off")
    meal = one(page, "page 2", file="Q1.png")
    if meal:
        check(meal["box"] == [660, 101, 300, 200], "set-meal picture box %s" % meal["box"])
        check((meal["name"], meal["price"]) == ("商务套餐", "36元/份"),
              "set meal named and priced from the set-meal files (aliases): %s %s" % (meal["name"], meal["price"]))
    plain = one(page, "page 2", file="测试图片.png")
    if plain:
        check(plain["box"] == [20, 391, 300, 180] and plain["name"] is None,
              "plain picture without caption, raised to the editor's 300 x 180: %s" % plain["box"])
        check(plain["loaded"], "a picture with a Chinese file name is fetched and drawn")
    tables = find(page, kind="G")
    check(len(tables) == 1, "one dish table")
    if tables:
        table = tables[0]
        check(table["box"] == [340, 391, 440, 400], "table box %s" % table["box"])
        expected = [["E0001", "宫保鸡丁", "12.5元/份"], ["E0002", "清蒸鲈鱼", "0元/条"],
                    ["E0003", "米饭", "2元/碗"], ["E0004", "E0004", "0元/ "]]
        expected = (expected + expected[:1] + expected[1:3] + expected[:1] + expected[1:3])[:10]
        check(table["rows"] == expected, "table rows: %s" % table["rows"])
    shown = sorted((tuple(e["box"]), e["file"]) for e in find(page, kind="C"))
    wanted = sorted(((x, y, w, h), f) for x, y, w, h, f in ordering_common_records(folder))
    check(bool(wanted) and shown == wanted, "common pictures on the page: %s" % shown)
    check(not find(page, file="E0003.png"), "page 1's picture is not on page 2")
    check(browser.evaluate("document.getElementById('stage').dataset.skipped") == "1",
          "the record whose X is no number is left out, and only that one")

    data = browser.screenshot()
    with open(os.path.join(artifacts, "preview-ordering.png"), "wb") as f:
        f.write(data)
    shot = Image(data)
    check(near(pixel_at(shot, 170, 191), DISH_1), "dish picture drawn inside its box")
    check(near(pixel_at(shot, 490, 202), DISH_2), "flagged dish picture drawn inside its box")
    check(near(pixel_at(shot, 810, 191), SET_MEAL), "set-meal picture drawn inside its box")
    check(near(pixel_at(shot, 120, 460), PLAIN_PICTURE), "plain picture drawn inside its box")
    check(near(pixel_at(shot, 200, 279), (255, 255, 255), 40), "caption line drawn white under the picture")
    point = free_background_point(browser)
    check(point is not None and near(pixel_at(shot, *point), BACKGROUND),
          "page background drawn (at %s)" % (point,))

    check_strip_scrolling(browser, folder)

    outside = browser.evaluate(
        "performance.getEntriesByType('resource').map((r) => r.name)"
        ".filter((n) => !n.startsWith(location.origin + '/'))")
    check(outside == [], "nothing fetched from outside the workspace: %s" % outside)
    fetched = browser.evaluate(
        "performance.getEntriesByType('resource').map((r) => decodeURI(r.name.slice(location.origin.length)))")
    check("/TXT/套餐表 .txt" in fetched and "/TXT/套餐内容表.txt" in fetched,
          "the set-meal files are requested under the server's aliases")


def check_strip_scrolling(browser, folder):
    """Categories added while the page is open show at the next view; a strip
    wider than the screen scrolls by whole tiles."""
    before = len(strip_codes(folder))
    check(not browser.evaluate("!!document.querySelector('#stage [data-nav=\"strip-right\"]')"),
          "no strip scrolling while the strip fits")
    append_lines(os.path.join(folder, "TXT", "菜品类别表.txt"),
                 [gbk("F%d空类" % n) for n in range(10)] + [gbk("G%d空类" % n) for n in range(4)])
    click_centre(browser, '#stage .strip-tile[data-code="%s"]' % CATEGORY)
    wait_view(browser, "order:%s/1" % CATEGORY)
    tiles = "Array.from(document.querySelectorAll('#stage .strip-tile')).map((t) => t.offsetLeft)"
    lefts = browser.evaluate(tiles)
    check(len(lefts) == before + 14 and lefts[0] == 0, "the new categories are on the strip: %d tiles" % len(lefts))
    click_centre(browser, '#stage [data-nav="strip-right"]')
    browser.wait_for("document.getElementById('stage').dataset.stripScroll === '60'")
    check(browser.evaluate(tiles) == [x - 60 for x in lefts], "→ moves the strip one tile to the left")
    click_centre(browser, '#stage [data-nav="strip-left"]')
    browser.wait_for("document.getElementById('stage').dataset.stripScroll === '0'")
    check(browser.evaluate(tiles) == lefts, "← moves it back")
    check(browser.evaluate("document.querySelector('#stage [data-nav=\"strip-left\"]').disabled"),
          "← stops at the first tile")


def check_demo_menu(browser, folder, port, artifacts):
    """The menu qvdemo lays out, untouched, as a guest finds it: a home screen
    with its levels, and a laid-out page in every category."""
    browser.navigate("http://127.0.0.1:%d/" % port)
    wait_view(browser, "level:00001")
    root = elements(browser)
    levels = [e for e in root if e["href"] and e["href"].startswith("#level=")]
    check(len(levels) >= 1 and all(e["loaded"] for e in root), "the demo's root level: %d levels, all drawn"
          % len(levels))
    check(browser.evaluate("!!document.querySelector('#stage img.background')"), "the demo's root has a background")
    if levels:
        target = levels[0]["href"][len("#level="):]
        click_to(browser, '#stage .el[data-id="%s"]' % levels[0]["id"], "level:" + target, "a demo level opens")
        level = elements(browser)
        check(len(find(level, kind="T")) >= 1 and len(find(level, kind="C")) == 2
              and all(e["loaded"] for e in level), "the demo level has pictures and the device buttons")
        click_to(browser, '#stage .el[data-kind="C"][data-id="50000"]', "level:00001", "its hsy.png leads home")
    codes = strip_codes(folder)
    click_to(browser, '#stage .el[data-id="20000"]', "order:%s/1" % codes[0], "the demo's ordering entry")
    for code in codes:
        go(browser, "#order=%s/1" % code, "order:%s/1" % code)
        page = elements(browser)
        dishes = [e for e in page if e["kind"] == "V" and e["name"]]
        check(len(dishes) >= 1 and all(e["loaded"] for e in page) and (code == "99" or find(page, kind="G")),
              "demo category %s: %d captioned dishes%s" % (code, len(dishes), "" if code == "99" else " and a table"))
    go(browser, "#order=%s/1" % codes[1], "order:%s/1" % codes[1])
    counter = browser.evaluate("document.querySelector('#stage [data-nav=counter]').textContent")
    check(counter == "1/2", "the demo's first category has a second page: %s" % counter)
    with open(os.path.join(artifacts, DOCS_SHOT), "wb") as f:
        f.write(browser.screenshot())


def go(browser, view_hash, view):
    """Opens a view by its address (for the steps between real clicks)."""
    browser.evaluate("location.hash = %s" % json.dumps(view_hash))
    wait_view(browser, view)


def click_to(browser, selector, view, what):
    click_centre(browser, selector)
    try:
        wait_view(browser, view)
    except cdp.CdpError:
        pass
    check(current_view(browser) == view, "%s: %s" % (what, current_view(browser)))


def check_device_buttons(browser):
    """The device's own buttons, by real clicks: on home levels hsy.png (50000)
    to the root level and syj.png (60000) one level up; on the ordering screen
    hsy.png (001) back to the level it was entered from."""
    go(browser, "#level=" + LEVEL, "level:" + LEVEL)
    click_to(browser, '#stage .el[data-id="%s"]' % SUB_LEVEL, "level:" + SUB_LEVEL, "the sub-level opened")
    click_to(browser, '#stage .el[data-kind="C"][data-id="60000"]', "level:" + LEVEL,
             "syj.png on a level leads one level up")
    click_to(browser, '#stage .el[data-kind="C"][data-id="50000"]', "level:00001",
             "hsy.png on a level leads to the root level")
    click_to(browser, '#stage .el[data-id="%s"]' % LEVEL, "level:" + LEVEL, "the level opened again")
    first = strip_codes_shown(browser)
    click_to(browser, '#stage .el[data-id="20000"]', "order:%s/1" % first,
             "the ordering entry on level %s opened the ordering screen" % LEVEL)
    go(browser, "#order=%s/1" % CATEGORY, "order:%s/1" % CATEGORY)
    click_to(browser, '#stage .el[data-kind="C"][data-id="001"]', "level:" + LEVEL,
             "hsy.png on the ordering screen returns to the level it was entered from")
    click_to(browser, '#stage .el[data-kind="C"][data-id="50000"]', "level:00001", "hsy.png of the level")
    click_to(browser, '#stage .el[data-id="20000"]', "order:%s/1" % first, "the root's ordering entry")
    click_to(browser, '#stage .el[data-kind="C"][data-id="001"]', "level:00001",
             "hsy.png on the ordering screen returns to the root level it was entered from")


def strip_codes_shown(browser):
    return browser.evaluate("(() => { const t = document.querySelector('#stage .strip-tile');"
                            " return t ? t.dataset.code : null; })()") or "99"


ORDER_LIST = """(() => {
  const panel = document.querySelector('#stage .order-list');
  if (!panel) return null;
  return {
    lines: Array.from(panel.querySelectorAll('.line')).map((l) => [
      l.dataset.dishId, l.querySelector('.name').textContent, l.querySelector('.price').textContent,
      Number(l.querySelector('.qty').textContent), l.querySelector('.amount').textContent]),
    total: panel.querySelector('.total').dataset.total,
  }; })()"""


def order_list(browser):
    return browser.evaluate(ORDER_LIST)


def wait_order(browser, expected_total):
    try:
        browser.wait_for("(() => { const t = document.querySelector('#stage .order-list .total');"
                         " return t && t.dataset.total === %s; })()" % json.dumps(expected_total))
    except cdp.CdpError:
        pass
    return order_list(browser)


def money(value):
    return ("%.15g" % value)


def check_ordering_a_meal(browser):
    """Two dishes and a set meal ordered by taps on their pictures and a
    table row, one removed again, the total against the catalogue; the order
    outlives a reload of the tab and can be cleared."""
    prices = {"E0001": 12.5, "Q1": 36.0, "E0003": 2.0}   # the test's own catalogue lines
    go(browser, "#order=%s/2" % CATEGORY, "order:%s/2" % CATEGORY)
    ordered = "document.getElementById('stage').dataset.ordered"
    click_centre(browser, '#stage .el[data-file="E0001.png"]')
    click_centre(browser, '#stage .el[data-file="E0001.png"]')
    click_centre(browser, '#stage .el[data-file="Q1.png"]')
    click_centre(browser, '#stage .el.table .row[data-dish-id="E0003"]')
    browser.wait_for("%s === '4'" % ordered)
    check(browser.evaluate(ordered) == "4", "four taps ordered four portions")
    # The order list is the ydcp.png button's (003); on page 1 nothing covers it.
    click_to(browser, '#stage [data-nav="prev"]', "order:%s/1" % CATEGORY, "上一页")
    click_centre(browser, '#stage .el[data-kind="C"][data-id="003"]')
    total = 2 * prices["E0001"] + prices["Q1"] + prices["E0003"]
    shown = wait_order(browser, money(total))
    check(shown is not None and shown["lines"] == [
        ["E0001", "宫保鸡丁", "12.5元/份", 2, money(2 * prices["E0001"]) + "元"],
        ["Q1", "商务套餐", "36元/份", 1, money(prices["Q1"]) + "元"],
        ["E0003", "米饭", "2元/碗", 1, money(prices["E0003"]) + "元"]],
        "the order list from the catalogue: %s" % (shown,))
    check(shown is not None and shown["total"] == money(total), "total %s" % (shown and shown["total"]))
    with open(os.path.join(ARTIFACTS[0], "preview-order-list.png"), "wb") as f:
        f.write(browser.screenshot())

    click_centre(browser, '#stage .order-list .line[data-dish-id="E0001"] .minus')
    total -= prices["E0001"]
    click_centre(browser, '#stage .order-list .line[data-dish-id="Q1"] .minus')
    total -= prices["Q1"]
    shown = wait_order(browser, money(total))
    check(shown is not None and [l[0] for l in shown["lines"]] == ["E0001", "E0003"]
          and shown["lines"][0][3] == 1, "− lowers a quantity and removes a dish at 0: %s" % (shown,))
    check(shown is not None and shown["total"] == money(total), "total after − is %s: %s"
          % (money(total), shown and shown["total"]))
    click_centre(browser, '#stage .order-list .line[data-dish-id="E0003"] .plus')
    total += prices["E0003"]
    shown = wait_order(browser, money(total))
    check(shown is not None and shown["total"] == money(total), "+ raises the total to %s" % money(total))

    # The order lasts while the tab is open: a reload keeps it.
    browser.evaluate("window.qvBeforeReload = true")
    browser.send("Page.reload")
    browser.wait_for("!window.qvBeforeReload")
    wait_view(browser, "order:%s/1" % CATEGORY)
    click_centre(browser, '#stage .el[data-kind="C"][data-id="003"]')
    again = wait_order(browser, money(total))
    check(again is not None and again["total"] == money(total), "the order outlives a reload")
    click_centre(browser, '#stage .order-list .clear')
    cleared = wait_order(browser, "0")
    check(cleared is not None and cleared["lines"] == [] and cleared["total"] == "0", "清空 empties the order")
    click_centre(browser, '#stage .order-list .close')
    browser.wait_for("!document.querySelector('#stage .order-list')")


def check_small_table(browser):
    """A table too low for its rows shows the rows that fit, none squeezed."""
    go(browser, "#order=%s/1" % CATEGORY, "order:%s/1" % CATEGORY)
    rows = browser.evaluate(
        "Array.from(document.querySelectorAll('#stage .el.table .row')).map((r) => r.offsetHeight)")
    check(len(rows) == 3 and all(h >= 16 for h in rows),
          "a table 100 high shows its first three rows, each at least 16 high: %s" % rows)
    check(browser.evaluate("document.querySelector('link[rel=icon]').getAttribute('href')") == "data:,",
          "the page names its own (empty) icon, so no favicon.ico is asked for")


def replace_in_file(path, old, new):
    with open(path, "rb") as f:
        data = f.read()
    if old not in data:
        raise SystemExit("%r not in %s" % (old, path))
    with open(path, "wb") as f:
        f.write(data.replace(old, new))


def check_follows_editor(browser, folder, restart_server):
    """A record file changed on disk is redrawn without a reload; a stopped
    server is told in one line, and the page picks up when it is back."""
    go(browser, "#order=%s/1" % CATEGORY, "order:%s/1" % CATEGORY)
    browser.evaluate("window.qvNotReloaded = true")
    layout = os.path.join(folder, "TXT", "layout.txt")
    box = "(() => { const e = document.querySelector('#stage .el[data-file=\"E0003.png\"]');" \
          " return e ? [e.offsetLeft, e.offsetTop].join(',') : null; })()"
    check(browser.evaluate(box) == "600,361", "the picture stands at its record")
    record = ordering_record("V", CATEGORY, 1, 600, 300, 300, 180, "E0003.png")
    moved = ordering_record("V", CATEGORY, 1, 640, 320, 300, 180, "E0003.png")
    replace_in_file(layout, record, moved)
    try:
        browser.wait_for("%s === '640,381'" % box, timeout=20)
    except cdp.CdpError:
        pass
    check(browser.evaluate(box) == "640,381", "a record moved on disk is redrawn: %s" % browser.evaluate(box))
    check(browser.evaluate("window.qvNotReloaded === true"), "... without a reload")
    check(browser.evaluate("document.getElementById('stage').dataset.view") == "order:%s/1" % CATEGORY,
          "... in the same view")

    # A catalogue edit shows too: the dish's caption takes its new price.
    price = "(() => { const e = document.querySelector('#stage .el[data-file=\"E0003.png\"] .caption .price');" \
            " return e ? e.textContent : null; })()"
    check(browser.evaluate(price) == "2元/碗", "the caption's price from the catalogue")
    replace_in_file(os.path.join(folder, "TXT", "菜品表.txt"), dish_line("E0003", CATEGORY, "米饭", "2", "碗"),
                    dish_line("E0003", CATEGORY, "米饭", "3", "碗"))
    try:
        browser.wait_for("%s === '3元/碗'" % price, timeout=20)
    except cdp.CdpError:
        pass
    check(browser.evaluate(price) == "3元/碗", "a price changed in the catalogue is redrawn: %s"
          % browser.evaluate(price))
    check(browser.evaluate("window.qvNotReloaded === true"), "... without a reload")

    line = "(() => { const l = document.querySelector('#stage .server-state'); return l ? l.textContent : ''; })()"
    check(browser.evaluate(line) == "", "no server line while the server answers")
    restart_server(False)
    try:
        browser.wait_for("document.getElementById('stage').dataset.server === 'offline'", timeout=20)
    except cdp.CdpError:
        pass
    text = browser.evaluate(line)
    check(text != "" and browser.evaluate("document.querySelectorAll('#stage .server-state').length") == 1,
          "a stopped server is told in one line: %r" % text)
    check(browser.evaluate(box) == "640,381", "the view stays while the server is stopped")
    # An edit while the server is stopped (as every save stops it) shows
    # when it is back.
    replace_in_file(layout, moved, record)
    restart_server(True)
    try:
        browser.wait_for("%s === '600,361'" % box, timeout=20)
    except cdp.CdpError:
        pass
    check(browser.evaluate(box) == "600,361", "the page picks up the edit when the server is back")
    check(browser.evaluate(line) == "", "the server line is gone")
    check(browser.evaluate("window.qvNotReloaded === true"), "... still without a reload")

    # Without the ydcp.png picture (003) the count in the bar opens the order
    # list; with it, the count is only a label.
    count = "document.querySelector('#stage .controls [data-nav=\"ordered\"]').tagName"
    check(browser.evaluate(count) == "SPAN", "the count is a label while ydcp.png opens the list")
    order_button = ordering_record("C", "00", 0, 513, 143, 120, 45, "ydcp.png", element="003")
    replace_in_file(layout, order_button + b"\r\n", b"")
    try:
        browser.wait_for("%s === 'BUTTON'" % count, timeout=20)
    except cdp.CdpError:
        pass
    check(browser.evaluate(count) == "BUTTON", "a screen without ydcp.png opens the list from the count")
    click_centre(browser, '#stage .controls [data-nav="ordered"]')
    try:
        browser.wait_for("document.querySelector('#stage .order-list') !== null")
    except cdp.CdpError:
        pass
    check(browser.evaluate("document.querySelector('#stage .order-list') !== null"), "... which it does")
    click_centre(browser, '#stage .order-list .close')
    browser.wait_for("!document.querySelector('#stage .order-list')")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qvdemo", required=True)
    parser.add_argument("--qvserve", required=True)
    parser.add_argument("--web", required=True)
    parser.add_argument("--artifacts", required=True)
    parser.add_argument("--docs-screenshot")
    args = parser.parse_args()
    os.makedirs(args.artifacts, exist_ok=True)
    ARTIFACTS[0] = args.artifacts

    scratch = tempfile.mkdtemp(prefix="qv-preview-e2e-")
    servers = []
    try:
        folder = os.path.join(scratch, "workspace")
        make_workspace(args.qvdemo, args.web, folder)
        port = free_port()
        command = [args.qvserve, folder, str(port), "--bind", "127.0.0.1"]
        servers.append(subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        wait_for_port(port, servers[-1])
        current = [servers[-1]]

        def restart_server(running):
            if not running:
                stop(current[0])
                return
            current[0] = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            servers.append(current[0])
            wait_for_port(port, current[0])

        # The demo as qvdemo makes it, on a server of its own.
        demo = os.path.join(scratch, "demo")
        demo_workspace(args.qvdemo, demo)
        demo_port = free_port()
        servers.append(subprocess.Popen([args.qvserve, demo, str(demo_port), "--bind", "127.0.0.1"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        wait_for_port(demo_port, servers[-1])

        with cdp.Browser(1024, 768) as browser:
            check_demo_menu(browser, demo, demo_port, args.artifacts)
            browser.navigate("http://127.0.0.1:%d/" % port)
            check_home(browser, folder, args.artifacts)
            check_ordering(browser, folder, args.artifacts)
            check_device_buttons(browser)
            check_small_table(browser)
            check_ordering_a_meal(browser)
            check_follows_editor(browser, folder, restart_server)
    finally:
        for server in servers:
            stop(server)
        shutil.rmtree(scratch, ignore_errors=True)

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
