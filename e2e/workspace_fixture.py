"""Helpers of the end-to-end tests: the checks they print, records and
catalogue lines in the workspace's byte layout (GBK, fixed columns), small PNG
pictures, free ports and the processes the tests start."""

import os
import socket
import struct
import subprocess
import time
import zlib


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
    """Environment for Qt tools run by the tests: a private runtime folder."""
    runtime = os.path.join(scratch, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    return dict(os.environ, XDG_RUNTIME_DIR=runtime)
