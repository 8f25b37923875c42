"""What the browser tests and the measurement share: a network namespace of
their own (loopback only, so nothing leaves the machine), free ports, and
the two servers a page talks to: the page's own (scripts/serve-web, as
`make web-run` serves it) and this build's records server."""
import os
import socket
import struct
import subprocess
import sys
import time
import urllib.error
import urllib.request
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SERVE_WEB = os.path.join(ROOT, "scripts", "serve-web")


def in_own_network():
    """Re-runs this script inside a new network namespace with loopback up."""
    if os.environ.get("ORBIT_WEB_NETNS") == "1":
        return
    unshare = ["unshare", "-n"] if os.geteuid() == 0 else ["unshare", "-rn"]
    env = dict(os.environ, ORBIT_WEB_NETNS="1")
    inner = "ip link set lo up && exec " + " ".join(
        ["/usr/bin/python3"] + [f"'{a}'" for a in [os.path.abspath(sys.argv[0])] + sys.argv[1:]])
    sys.exit(subprocess.call(unshare + ["sh", "-c", inner], env=env))


def free_port(taken=()):
    while True:
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        if port not in taken:
            return port


def wait_for_port(port, seconds=10):
    end = time.time() + seconds
    while time.time() < end:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.1)
    raise AssertionError(f"nothing listens on 127.0.0.1:{port}")


def stop(proc):
    if proc is None or proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


class Servers:
    """The page's server and a records server (SQLite in `work`), each one
    stoppable and startable again on the same port: a network that goes away
    and comes back."""

    def __init__(self, web_dir, records_bin, work):
        self.web_dir, self.records_bin, self.work = web_dir, records_bin, work
        self.page_port = free_port()
        self.records_port = free_port({self.page_port})
        self.origin = f"http://127.0.0.1:{self.page_port}"
        self.records = f"http://127.0.0.1:{self.records_port}"
        self.page = self.records_server = None

    def start_page(self, log=None):
        """`log`: a file for the server's one line per request (with the
        bytes of each body sent)."""
        out = open(log, "a") if log else subprocess.DEVNULL
        self.page = subprocess.Popen([sys.executable, SERVE_WEB, "--bind", "127.0.0.1", "--port",
                                      str(self.page_port), self.web_dir],
                                     stdout=subprocess.DEVNULL, stderr=out)
        wait_for_port(self.page_port)

    def start_records(self):
        self.records_server = subprocess.Popen(
            [self.records_bin, "--listen", f"127.0.0.1:{self.records_port}", "--db",
             f"sqlite:{self.work}/records.db", "--threads", "1", "--allow-origin", self.origin,
             "--access-log", "off"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for_port(self.records_port)

    def start(self, page_log=None):
        self.start_records()
        self.start_page(page_log)

    def stop_page(self):
        stop(self.page)

    def stop_records(self):
        stop(self.records_server)

    def stop(self):
        self.stop_page()
        self.stop_records()


def post(url, fields):
    """A form POST as the game sends one: (status, reply text)."""
    body = "&".join(f"{k}={v}" for k, v in fields.items()).encode()
    try:
        with urllib.request.urlopen(url, data=body, timeout=10) as r:
            return r.status, r.read().decode()
    except urllib.error.HTTPError as e:
        return e.code, e.read().decode()


def png_is_blank(path):
    """True when the picture has (nearly) one colour: its rows, unfiltered
    enough for the question, hold few distinct bytes."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if kind == b"IDAT":
            idat += data[pos + 8:pos + 8 + length]
        pos += 12 + length
    raw = zlib.decompress(idat)
    return len(set(raw)) < 32
