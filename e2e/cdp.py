"""A small client of Chromium's DevTools protocol over --remote-debugging-pipe.

The browser reads commands from file descriptor 3 and writes answers and events
to descriptor 4, each message one JSON text ended by a NUL byte. A pipe needs
no port and no WebSocket library, and nothing else on the machine can reach it.
"""

import base64
import fcntl
import json
import os
import select
import shutil
import subprocess
import tempfile
import time


class CdpError(Exception):
    pass


class Browser:
    """A headless Chromium with one page, driven through the DevTools pipe."""

    def __init__(self, width=1024, height=768, timeout=30.0):
        self.timeout = timeout
        self._next_id = 0
        self._buffer = b""
        self._events = []
        self._profile = tempfile.mkdtemp(prefix="qv-chromium-")
        to_browser_r, to_browser_w = os.pipe()
        from_browser_r, from_browser_w = os.pipe()
        # The browser's ends move above 9 first, so that putting them onto
        # 3 and 4 in the child can neither hit nor overwrite one another.
        child_in = fcntl.fcntl(to_browser_r, fcntl.F_DUPFD_CLOEXEC, 10)
        child_out = fcntl.fcntl(from_browser_w, fcntl.F_DUPFD_CLOEXEC, 10)
        os.close(to_browser_r)
        os.close(from_browser_w)

        def child_fds():
            # The browser expects its ends of the pipes as 3 (in) and 4 (out);
            # dup2 makes them inheritable.
            os.dup2(child_in, 3)
            os.dup2(child_out, 4)

        chromium = shutil.which("chromium") or shutil.which("chromium-browser")
        if not chromium:
            raise CdpError("chromium not found on PATH")
        args = [
            chromium, "--headless", "--no-first-run", "--disable-gpu",
            "--disable-background-networking", "--disable-component-update",
            "--disable-sync", "--disable-extensions", "--disable-default-apps",
            "--no-default-browser-check", "--password-store=basic",
            "--user-data-dir=" + self._profile,
            "--window-size=%d,%d" % (width, height),
            "--remote-debugging-pipe", "about:blank",
        ]
        if os.getuid() == 0:
            args.insert(1, "--no-sandbox")
        self._log = open(os.path.join(self._profile, "chromium.log"), "wb")
        # Its crash reports and caches go with the profile, not into the
        # runner's own folders.
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(self._profile, "config"),
                   XDG_CACHE_HOME=os.path.join(self._profile, "cache"))
        self.process = subprocess.Popen(
            args, stdin=subprocess.DEVNULL, stdout=self._log, stderr=self._log,
            preexec_fn=child_fds, close_fds=False, env=env)
        os.close(child_in)
        os.close(child_out)
        self._out = to_browser_w
        self._in = from_browser_r

        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        self.send("Page.enable")
        self.send("Runtime.enable")
        self.send("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=1, mobile=False)

    # -- protocol ---------------------------------------------------------

    def _write(self, message):
        data = json.dumps(message).encode() + b"\0"
        while data:
            data = data[os.write(self._out, data):]

    def _read(self, deadline):
        while b"\0" not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise CdpError("no answer from the browser in time")
            ready, _, _ = select.select([self._in], [], [], left)
            if ready:
                chunk = os.read(self._in, 65536)
                if not chunk:
                    raise CdpError("the browser closed the pipe")
                self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, session=None, **params):
        """Sends a command and waits for its answer; events are kept."""
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        self._write(message)
        deadline = time.monotonic() + self.timeout
        while True:
            answer = self._read(deadline)
            if answer.get("id") == self._next_id:
                if "error" in answer:
                    raise CdpError("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})
            self._events.append(answer)

    def send(self, method, **params):
        """A command to the page's session."""
        return self.call(method, session=self.session, **params)

    # -- page -------------------------------------------------------------

    def evaluate(self, expression):
        """Value of a JavaScript expression in the page (awaited if a promise)."""
        result = self.send("Runtime.evaluate", expression=expression,
                           returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise CdpError("script failed: %s" % json.dumps(result["exceptionDetails"])[:500])
        return result["result"].get("value")

    def navigate(self, url):
        self.send("Page.navigate", url=url)

    def wait_for(self, expression, timeout=15.0):
        """Polls until the expression is truthy; returns its value."""
        deadline = time.monotonic() + timeout
        value = None
        while time.monotonic() < deadline:
            try:
                value = self.evaluate(expression)
            except CdpError:
                value = None
            if value:
                return value
            time.sleep(0.05)
        raise CdpError("timed out waiting for: %s (last value %r)" % (expression, value))

    def click(self, x, y):
        """A real left click (press and release) at page pixel (x, y)."""
        for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
            params = {"type": kind, "x": x, "y": y}
            if kind != "mouseMoved":
                params.update(button="left", clickCount=1)
            self.send("Input.dispatchMouseEvent", **params)

    def screenshot(self):
        """PNG bytes of the viewport."""
        data = self.send("Page.captureScreenshot", format="png")["data"]
        return base64.b64decode(data)

    def close(self):
        try:
            self.call("Browser.close")
        except CdpError:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self._out)
        os.close(self._in)
        self._log.close()
        shutil.rmtree(self._profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
