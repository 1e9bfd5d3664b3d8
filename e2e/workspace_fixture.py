"""Helpers of the end-to-end tests: the checks they print, records and
catalogue lines in the workspace's byte layout (GBK, fixed columns), small PNG
pictures, free ports and the processes the tests start: the demo generator,
Xvfb with xdotool on it and the editor there."""

import os
import select
import shutil
import socket
import struct
import subprocess
import tempfile
import time
import zlib

import x11_capture


# -- checks -------------------------------------------------------------------

# What failed so far in this run of a test.
failures = []


def check(condition, what):
    """Prints the check's outcome; a failed one is kept in `failures`."""
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)
    return condition


def outcome():
    """The run's exit code, its last line printed: 1 after a failed check."""
    if failures:
        print("\n%d check(s) failed" % len(failures))
        return 1
    print("\nall checks passed")
    return 0


def gbk(text):
    return text.encode("gbk")


def padded(text, width):
    """GBK bytes of text, blank-padded (or cut) to exactly width bytes."""
    data = gbk(text)
    if len(data) > width:
        raise ValueError("%r is wider than %d bytes" % (text, width))
    return data + b" " * (width - len(data))


def coord(n):
    """A coordinate field: "%-4d"."""
    return ("%-4d" % n).encode()


def home_record(kind, screen, element, back, x, y, w, h, file_name):
    return (gbk(kind) + gbk(screen) + gbk(element) + gbk(back)
            + coord(x) + coord(y) + coord(w) + coord(h) + gbk(file_name))


def home_background(screen, file_name):
    return b"B" + gbk(screen) * 2 + b"00000" + b"0000111122223333" + gbk(file_name)


def ordering_record(kind, category, page, x, y, w, h, tail, element="002"):
    return (b"002" + gbk(kind) + gbk(element) + gbk(category) + ("%03d" % page).encode()
            + coord(x) + coord(y) + coord(w) + coord(h) + gbk(tail))


def ordering_background(category, page, file_name):
    return (b"002B002" + gbk(category) + ("%03d" % page).encode()
            + b"0000111122223333" + gbk(file_name))


def dish_line(dish_id, category, name, price, unit):
    """A line of 菜品表.txt: id 1-5, category 6-7, name 8-25, price 26-34,
    columns 35-57 the device's own, unit 58-59."""
    return (padded(dish_id, 5) + padded(category, 2) + padded(name, 18)
            + padded(price, 9) + b"-" * 23 + padded(unit, 2))


def set_meal_line(meal_id, name):
    return padded(meal_id, 2) + padded(name, 10)


def set_meal_item_line(meal_id, price, counts):
    """A line of 菜品套餐内容表.txt: id 1-2, price 17-25, flag 30."""
    return (padded(meal_id, 2) + b"x" * 14 + padded(price, 9) + b"yyyy"
            + (b"1" if counts else b"0"))


def strip_codes(folder):
    """The category codes in the order of the category strip: the set meals
    ("99") first when there are any, then the category file's lines."""
    with open(os.path.join(folder, "TXT", "菜品类别表.txt"), "rb") as f:
        codes = [line[:2].decode("gbk") for line in f.read().replace(b"\r\n", b"\n").split(b"\n") if line]
    meals = os.path.join(folder, "TXT", "菜品套餐表.txt")
    return (["99"] if os.path.exists(meals) and os.path.getsize(meals) > 0 else []) + codes


def append_lines(path, lines):
    """Appends CR LF ended lines, first ending an unterminated last line."""
    data = b""
    if os.path.exists(path):
        with open(path, "rb") as f:
            data = f.read()
    if data and not data.endswith(b"\n"):
        data += b"\r\n"
    data += b"".join(line + b"\r\n" for line in lines)
    with open(path, "wb") as f:
        f.write(data)


def write_lines(path, lines):
    with open(path, "wb") as f:
        f.write(b"".join(line + b"\r\n" for line in lines))


# -- pictures -----------------------------------------------------------------

def png(width, height, rgb):
    """A PNG of one solid colour."""
    row = b"\0" + bytes(rgb) * width
    raw = row * height

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


class Image:
    """Pixels of a decoded 8-bit RGB or RGBA PNG (what Chromium writes)."""

    def __init__(self, data):
        if data[:8] != b"\x89PNG\r\n\x1a\n":
            raise ValueError("not a PNG")
        pos, idat = 8, b""
        while pos < len(data):
            length, kind = struct.unpack(">I4s", data[pos:pos + 8])
            body = data[pos + 8:pos + 8 + length]
            if kind == b"IHDR":
                self.width, self.height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
                if depth != 8 or colour not in (2, 6) or interlace:
                    raise ValueError("unsupported PNG form")
                self.channels = 3 if colour == 2 else 4
            elif kind == b"IDAT":
                idat += body
            pos += 12 + length
        self.rows = self._unfilter(zlib.decompress(idat))

    def _unfilter(self, raw):
        bpp, stride = self.channels, self.width * self.channels
        rows, prev, pos = [], bytearray(stride), 0
        for _ in range(self.height):
            kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
            pos += 1 + stride
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b = prev[i]
                c = prev[i - bpp] if i >= bpp else 0
                if kind == 1:
                    line[i] = (line[i] + a) & 0xFF
                elif kind == 2:
                    line[i] = (line[i] + b) & 0xFF
                elif kind == 3:
                    line[i] = (line[i] + (a + b) // 2) & 0xFF
                elif kind == 4:
                    p = a + b - c
                    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                    pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                    line[i] = (line[i] + pred) & 0xFF
            rows.append(bytes(line))
            prev = line
        return rows

    def pixel(self, x, y):
        i = x * self.channels
        return tuple(self.rows[y][i:i + 3])


def near(colour, expected, tolerance=6):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


# -- processes ----------------------------------------------------------------

def free_port():
    """A TCP port on the loopback interface that nobody listens on now."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(port, process=None, timeout=15.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if process is not None and process.poll() is not None:
            raise RuntimeError("server exited with %s before listening" % process.returncode)
        with socket.socket() as s:
            s.settimeout(0.5)
            if s.connect_ex(("127.0.0.1", port)) == 0:
                return
        time.sleep(0.05)
    raise RuntimeError("nothing listens on port %d" % port)


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


# -- a page of the demo's dishes ------------------------------------------------

# Dishes of the demo catalogue: six pictures and a table of four.
DEMO_DISHES = ["10001", "10002", "10003", "10004", "10005", "10006"]
DEMO_TABLE = ["10007", "10008", "10009", "10010"]


def demo_dish_box(n):
    """(X, Y, W, H) of the record of DEMO_DISHES[n]: three to a row."""
    return 20 + 335 * (n % 3), 20 + 210 * (n // 3), 310, 195


def demo_page_records(category="01", page=1):
    """A background, the six dish pictures and the table, in file order."""
    records = [ordering_background(category, page, "bg_order.jpg")]
    for n, dish in enumerate(DEMO_DISHES):
        records.append(ordering_record("V", category, page, *demo_dish_box(n), dish + ".jpg"))
    records.append(ordering_record("G", category, page, 20, 450, 640, 240, "".join(DEMO_TABLE)))
    return records


def quiet_env(scratch):
    """Environment for the Qt programs run by the tests: a private runtime
    folder, settings of their own and a neutral locale, so that neither the
    settings nor the language of the one who runs the tests reach them and
    what they save stays in `scratch`. (LC_ALL outranks LANG and LC_MESSAGES;
    Qt reads LANGUAGE besides them.)"""
    runtime = os.path.join(scratch, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(scratch, "config"),
               LC_ALL="C.UTF-8")
    env.pop("LANGUAGE", None)
    return env


def demo_workspace(qvdemo, folder, qvedit=None):
    """The demo workspace made by qvdemo in `folder`, with a copy of QVEdit
    when one is given (the editor's workspace is its executable's folder)."""
    subprocess.run([qvdemo, folder], check=True, timeout=60, stdout=subprocess.DEVNULL,
                   env=quiet_env(os.path.dirname(folder)))
    if qvedit:
        shutil.copy2(qvedit, os.path.join(folder, "QVEdit"))


# -- the editor on a private X display ------------------------------------------

MAIN_TITLE = "QV-58电子菜谱界面编辑工具V2.2"

# Controls of the main window, (x, y) of their centres in client coordinates.
BUTTON_ORDERING = (105, 28)        # "点菜  "
BUTTON_ADD_PICTURE = (254, 14)     # "添加图片"
BUTTON_SAVE = (851, 28)            # "保存 "
BUTTON_SERVER = (921, 28)          # "开启服务"
PAGE_TOP = 57                      # the page area starts below the toolbar
BAND = 61


class Display:
    """Xvfb on a display number nobody uses, with xdotool on it."""

    def __init__(self, artifacts):
        # Xvfb picks a free display number itself and writes it to the pipe,
        # so that tests running at the same time never race for one.
        read_end, write_end = os.pipe()
        self.log = open(os.path.join(artifacts, "xvfb.log"), "wb")
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", "-noreset"],
            stdout=self.log, stderr=self.log, pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 15
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                os.close(read_end)
                raise SystemExit("Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.name = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.name)
        self.env.pop("WAYLAND_DISPLAY", None)

    def xdotool(self, *args, check_rc=True):
        result = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env,
                                capture_output=True, text=True, timeout=30)
        if check_rc and result.returncode != 0:
            raise RuntimeError("xdotool %s failed: %s" % (" ".join(map(str, args)), result.stderr))
        return result.stdout

    def windows(self, title):
        """Visible windows whose whole title is `title`."""
        out = self.xdotool("search", "--onlyvisible", "--name", "^%s$" % title, check_rc=False)
        return [w for w in out.split() if w]

    def wait_window(self, title, timeout=15.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = self.windows(title)
            if found:
                return found[0]
            time.sleep(0.1)
        return None

    def wait_gone(self, window, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if window not in self.xdotool("search", "--onlyvisible", "--name", ".", check_rc=False).split():
                return True
            time.sleep(0.1)
        return False

    def dismiss(self, box):
        """Answers a message box with its default button (Return)."""
        self.xdotool("windowfocus", "--sync", box)
        self.xdotool("key", "Return")
        return self.wait_gone(box, timeout=5)

    def geometry(self, window):
        out = self.xdotool("getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def click(self, window, point):
        self.xdotool("mousemove", "--sync", "--window", window, point[0], point[1])
        self.xdotool("click", 1)

    def drag(self, window, start, end, steps=10):
        self.xdotool("mousemove", "--sync", "--window", window, start[0], start[1])
        self.xdotool("mousedown", 1)
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i // steps
            y = start[1] + (end[1] - start[1]) * i // steps
            self.xdotool("mousemove", "--sync", "--window", window, x, y)
            time.sleep(0.02)
        self.xdotool("mouseup", 1)

    def screenshot(self, path, window=None):
        if window is None:
            return x11_capture.save_png(self.name, path)
        x, y, w, h = self.geometry(window)
        return x11_capture.save_png(self.name, path, x, y, w, h)

    def close(self):
        stop(self.process)
        self.log.close()


def settle():
    """Time for the editor to handle the events just sent."""
    time.sleep(0.6)


class EditorRun:
    """What an editor test runs in: a scratch folder, Xvfb, the editor's
    environment on it and the log its editors write; used with `with`, all of
    it goes at the end, the editors started through it first."""

    def __init__(self, artifacts, name):
        os.makedirs(artifacts, exist_ok=True)
        self.artifacts = artifacts
        self.scratch = tempfile.mkdtemp(prefix="qv-%s-e2e-" % name)
        self.log = open(os.path.join(artifacts, "%s-e2e.log" % name), "wb")
        self.processes = []
        self.display = None

    def __enter__(self):
        try:
            self.display = Display(self.artifacts)
        except BaseException:
            self.__exit__(None, None, None)
            raise
        # A private runtime folder (the single-instance socket lives there)
        # and home.
        self.env = dict(quiet_env(self.scratch), DISPLAY=self.display.name, QT_QPA_PLATFORM="xcb",
                        HOME=os.path.join(self.scratch, "home"))
        self.env.pop("WAYLAND_DISPLAY", None)
        os.makedirs(self.env["HOME"], exist_ok=True)
        return self

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            stop(process)
        if self.display is not None:
            self.display.close()
        self.log.close()
        shutil.rmtree(self.scratch, ignore_errors=True)
        return False

    def start(self, args, **kwargs):
        """A process on the display, stopped at the end."""
        process = subprocess.Popen(args, **kwargs)
        self.processes.append(process)
        return process

    def start_editor(self, folder):
        """The workspace's QVEdit, started from another folder (the workspace
        is the executable's folder)."""
        return self.start([os.path.join(folder, "QVEdit")], cwd=self.scratch, env=self.env,
                          stdout=self.log, stderr=self.log)

    def start_in_ordering(self, folder):
        """The workspace's editor, in ordering mode. Returns the process and
        its main window (None when it was not shown)."""
        editor = self.start_editor(folder)
        main = self.display.wait_window(MAIN_TITLE, timeout=30)
        if not check(main is not None, "the editor's main window is shown"):
            return editor, None
        settle()
        self.display.click(main, BUTTON_ORDERING)
        settle()
        check(not self.display.windows("提示"), "ordering mode entered without a notice")
        return editor, main


def save(display, main, layout):
    """"保存 ", the box 完成 answered; returns the bytes of `layout`
    (TXT/layout.txt) afterwards."""
    display.click(main, BUTTON_SAVE)
    done = display.wait_window("完成", timeout=10)
    if check(done is not None, "保存 confirms with the box 完成"):
        display.dismiss(done)
    settle()
    with open(layout, "rb") as f:
        return f.read()
