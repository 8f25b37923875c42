"""scripts/serve-web on a small build folder: it hands out the listed page
files only (the build's other files, a path climbing out of the folder and
an unknown name answer 404), gzip'd from the precompressed copy to a browser
that takes gzip and plain to one that does not, with the headers a service
worker's updates rely on (no-cache, an ETag that answers 304)."""
import gzip
import http.client
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import SERVE_WEB, free_port, stop, wait_for_port  # noqa: E402


def get(port, path, headers=None):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    conn.request("GET", path, headers=headers or {})
    r = conn.getresponse()
    body = r.read()
    conn.close()
    return r.status, dict((k.lower(), v) for k, v in r.getheaders()), body


def main():
    web = tempfile.mkdtemp(prefix="orbit-serve-web-")
    files = {"index.html": b"<!doctype html>page" * 50, "index.wasm": b"\0asm" + b"\1" * 4000,
             "sw.js": b"self.addEventListener('fetch', () => {});"}
    for name, body in files.items():
        open(os.path.join(web, name), "wb").write(body)
        open(os.path.join(web, name + ".gz"), "wb").write(gzip.compress(body, 9, mtime=0))
    open(os.path.join(web, "page-files.txt"), "w").write("".join(n + "\n" for n in files))
    for private in ("CMakeCache.txt", "compile_commands.json"):
        open(os.path.join(web, private), "w").write("ORBIT_WEB_PREFIX=/home/someone\n")
    port = free_port()
    server = subprocess.Popen([sys.executable, SERVE_WEB, "--port", str(port), web],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for_port(port)
        for path in ("/CMakeCache.txt", "/compile_commands.json", "/page-files.txt",
                     "/index.html.gz", "/../CMakeCache.txt", "/%2e%2e/CMakeCache.txt", "/nothing"):
            status, _, body = get(port, path)
            assert status == 404, f"{path}: {status}"
            assert b"ORBIT_WEB_PREFIX" not in body, path

        status, head, body = get(port, "/index.wasm", {"Accept-Encoding": "gzip, deflate"})
        assert status == 200 and head.get("content-encoding") == "gzip", (status, head)
        assert gzip.decompress(body) == files["index.wasm"]
        assert head["content-type"] == "application/wasm", head
        assert head["cache-control"] == "no-cache" and head.get("etag"), head
        assert "Accept-Encoding" in head.get("vary", ""), head

        status, head, body = get(port, "/index.wasm")
        assert status == 200 and "content-encoding" not in head and body == files["index.wasm"]

        status, again, body = get(port, "/index.wasm", {"If-None-Match": head["etag"]})
        assert status == 304 and body == b"", status

        for path in ("/", "/index.html?records=http://x&autoplay=level:1"):
            status, head, body = get(port, path)
            assert status == 200 and body == files["index.html"], (path, status)
            assert head["content-type"].startswith("text/html"), head
        status, head, _ = get(port, "/sw.js")
        assert status == 200 and head["cache-control"] == "no-cache", head
        assert head["content-type"].startswith("text/javascript"), head
    finally:
        stop(server)
    print("serve-web: page files only, gzip, 304 on a known ETag")


if __name__ == "__main__":
    main()
