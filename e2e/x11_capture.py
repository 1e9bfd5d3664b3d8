"""Screen capture of an X display through the core protocol (GetImage), so
that the tests need no screenshot tool: connects to the display's local
socket, reads the root window's pixels and returns them as a PNG."""

import socket
import struct
import zlib


def _read_exact(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise OSError("the X server closed the connection")
        data += chunk
    return data


def _pad(n):
    return (4 - n % 4) % 4


def capture(display, x=0, y=0, width=None, height=None):
    """(width, height, RGB bytes) of a rectangle of the display's root window."""
    number = display.lstrip(":").split(".")[0]
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    sock.connect("/tmp/.X11-unix/X" + number)
    try:
        # Connection set-up, little-endian, no authorisation (Xvfb started
        # by the test accepts local clients).
        sock.sendall(struct.pack("<BxHHHHxx", 0x6C, 11, 0, 0, 0))
        status, _, _, _, extra = struct.unpack("<BBHHH", _read_exact(sock, 8))
        info = _read_exact(sock, extra * 4)
        if status != 1:
            raise OSError("X server refused the connection: %r" % info[:80])
        vendor_len, = struct.unpack_from("<H", info, 16)
        screens, formats = info[20], info[21]
        if screens < 1:
            raise OSError("X server has no screen")
        pos = 32 + vendor_len + _pad(vendor_len) + 8 * formats
        pixmap_formats = {}
        for i in range(formats):
            depth, bpp, _ = struct.unpack_from("<BBB", info, 32 + vendor_len + _pad(vendor_len) + 8 * i)
            pixmap_formats[depth] = bpp
        root, = struct.unpack_from("<I", info, pos)
        screen_w, screen_h = struct.unpack_from("<HH", info, pos + 20)
        root_depth = info[pos + 38]
        if root_depth != 24 or pixmap_formats.get(24) != 32:
            raise OSError("unsupported screen depth %d" % root_depth)
        width = screen_w - x if width is None else width
        height = screen_h - y if height is None else height

        # GetImage (73), ZPixmap, all planes.
        sock.sendall(struct.pack("<BBHIhhHHI", 73, 2, 5, root, x, y, width, height, 0xFFFFFFFF))
        head = _read_exact(sock, 32)
        if head[0] != 1:
            raise OSError("GetImage failed with X error %d" % head[1])
        length, = struct.unpack_from("<I", head, 4)
        data = _read_exact(sock, length * 4)
    finally:
        sock.close()

    # 32 bits a pixel, little-endian: blue, green, red, unused.
    rgb = bytearray(width * height * 3)
    rgb[0::3] = data[2::4][:width * height]
    rgb[1::3] = data[1::4][:width * height]
    rgb[2::3] = data[0::4][:width * height]
    return width, height, bytes(rgb)


def png_bytes(width, height, rgb):
    stride = width * 3
    raw = b"".join(b"\0" + rgb[r * stride:(r + 1) * stride] for r in range(height))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def save_png(display, path, x=0, y=0, width=None, height=None):
    w, h, rgb = capture(display, x, y, width, height)
    with open(path, "wb") as f:
        f.write(png_bytes(w, h, rgb))
    return path


if __name__ == "__main__":
    import sys
    save_png(sys.argv[1], sys.argv[2])
