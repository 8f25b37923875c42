"""A small DevTools client for headless Chromium: start the browser, open a
page, read its console, evaluate script, send input (mouse, keys, touch),
take screenshots, and play a phone: its screen, touch, a slower CPU, a
slow or absent network."""
import base64
import json
import os
import shutil
import subprocess
import tempfile
import time

import websocket


class Browser:
    def __init__(self, width=540, height=960, profile=None):
        self.profile = profile or tempfile.mkdtemp(prefix="orbit-web-profile-")
        flags = ["--headless", "--disable-gpu", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--no-first-run",
                 "--autoplay-policy=no-user-gesture-required", "--enable-unsafe-swiftshader",
                 "--remote-debugging-port=0", f"--window-size={width},{height}",
                 f"--user-data-dir={self.profile}", "about:blank"]
        if os.geteuid() == 0:
            flags.insert(1, "--no-sandbox")
        self.proc = subprocess.Popen(["chromium"] + flags, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.time() + 30
        while not os.path.exists(port_file) or os.path.getsize(port_file) == 0:
            if time.time() > deadline or self.proc.poll() is not None:
                raise RuntimeError("chromium did not start")
            time.sleep(0.1)
        port = open(port_file).read().split()[0]
        tabs = json.loads(self._http(port, "/json/list"))
        page = next(t for t in tabs if t["type"] == "page")
        self.target_id = page["id"]
        self.ws = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=60)
        self.next_id = 0
        self.console = []
        self.call("Runtime.enable")
        self.call("Page.enable")

    @staticmethod
    def _http(port, path):
        import urllib.request
        return urllib.request.urlopen(f"http://127.0.0.1:{port}{path}", timeout=10).read()

    def _handle(self, msg):
        if msg.get("method") == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in msg["params"]["args"])
            self.console.append(text)
        elif msg.get("method") == "Runtime.exceptionThrown":
            self.console.append("exception: " + json.dumps(msg["params"]["exceptionDetails"])[:500])

    def call(self, method, **params):
        self.next_id += 1
        my = self.next_id
        self.ws.send(json.dumps({"id": my, "method": method, "params": params}))
        while True:
            msg = json.loads(self.ws.recv())
            if msg.get("id") == my:
                if "error" in msg:
                    raise RuntimeError(f"{method}: {msg['error']}")
                return msg.get("result", {})
            self._handle(msg)

    def pump(self, seconds):
        """Reads events for this long (wall time)."""
        end = time.time() + seconds
        while time.time() < end:
            self.ws.settimeout(max(0.01, end - time.time()))
            try:
                self._handle(json.loads(self.ws.recv()))
            except websocket.WebSocketTimeoutException:
                pass
        self.ws.settimeout(60)

    def wait_for(self, predicate, seconds, what):
        end = time.time() + seconds
        while time.time() < end:
            try:
                if predicate():
                    return
            except RuntimeError as e:
                # A page being navigated (a reload) has no context to ask for
                # a moment; ask again once the new one is there.
                if "navigated or closed" not in str(e) and "context" not in str(e):
                    raise
            self.pump(0.2)
        raise AssertionError(f"timed out waiting for {what}; console:\n" + "\n".join(self.console[-40:]))

    def evaluate(self, expression):
        r = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                      awaitPromise=True)
        if "exceptionDetails" in r:
            raise RuntimeError(f"{expression}: {r['exceptionDetails']}")
        return r["result"].get("value")

    def open(self, url):
        self.call("Page.navigate", url=url)

    def reload(self):
        self.call("Page.reload", ignoreCache=False)

    def screenshot(self, path, css_pixels=False):
        """The page as the screen shows it, or at one picture pixel per CSS
        pixel (a phone's 390x844, whatever its pixel ratio)."""
        params = {"format": "png"}
        if css_pixels:
            w, h, ratio = self.evaluate("[innerWidth, innerHeight, devicePixelRatio]")
            params["clip"] = {"x": 0, "y": 0, "width": w, "height": h, "scale": 1 / ratio}
        data = self.call("Page.captureScreenshot", **params)["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def click(self, x, y):
        # SDL takes a press's position from the last motion.
        self.call("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y)
        self.call("Input.dispatchMouseEvent", type="mousePressed", x=x, y=y, button="left",
                  clickCount=1)
        self.call("Input.dispatchMouseEvent", type="mouseReleased", x=x, y=y, button="left",
                  clickCount=1)

    def tap(self, x, y):
        """One finger down and up at (x, y), CSS pixels of the page."""
        point = [{"x": x, "y": y, "id": 1, "radiusX": 4, "radiusY": 4, "force": 1}]
        self.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=point)
        self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def emulate_phone(self, width=390, height=844, scale=3):
        """A phone's screen (CSS pixels, device pixel ratio), touch input and
        the installed app's standalone display."""
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=scale, mobile=True)
        self.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        self.call("Emulation.setEmulatedMedia",
                  features=[{"name": "display-mode", "value": "standalone"}])

    def throttle_cpu(self, rate):
        self.call("Emulation.setCPUThrottlingRate", rate=rate)

    def network(self, offline=False, latency_ms=0, down_bytes_per_s=-1, up_bytes_per_s=-1):
        """No network at all, or one this slow (-1: not limited). The page's
        own requests are held to it; the service worker's cache still
        answers."""
        self.call("Network.enable")
        self.call("Network.emulateNetworkConditions", offline=offline, latency=latency_ms,
                  downloadThroughput=down_bytes_per_s, uploadThroughput=up_bytes_per_s)

    def close_other_tabs(self):
        """Closes the tabs the page opened (an address the game opened) and
        brings the page back to the front: a background tab gets no input."""
        others = [t["targetId"] for t in self.call("Target.getTargets")["targetInfos"]
                  if t["type"] == "page" and t["targetId"] != self.target_id]
        for target in others:
            self.call("Target.closeTarget", targetId=target)
        if others:
            self.call("Page.bringToFront")
        return len(others)

    def installability_errors(self):
        return self.call("Page.getInstallabilityErrors").get("installabilityErrors", [])

    def type_text(self, text):
        for ch in text:
            self.call("Input.dispatchKeyEvent", type="keyDown", text=ch, key=ch,
                      unmodifiedText=ch)
            self.call("Input.dispatchKeyEvent", type="keyUp", key=ch)

    def close(self):
        try:
            self.call("Browser.close")
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.profile, ignore_errors=True)
