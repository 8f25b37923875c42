"""The browser page's finishing step, run after the game is linked: draws the
home-screen icons (the icon program, under Node) and packs them as PNG,
puts the manifest beside the page, writes the service worker with this
build's version (a hash of every file it caches) and file list, writes a
gzip copy of each file for the server, and lists the page's files in
page-files.txt: the files a server may hand out, and no others.
usage: finish_page.py WEB_DIR SOURCE_DIR NODE ICONS_JS"""
import gzip
import hashlib
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

ICON_SIZES = (192, 512)
CACHED = ["index.html", "index.js", "index.wasm", "index.data", "manifest.webmanifest"] + \
         [f"icon-{size}.png" for size in ICON_SIZES]
# The worker itself is served but never cached by itself.
SERVED = CACHED + ["sw.js"]


def png(width, height, rgba):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + \
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b"".join(b"\0" + rgba[y * width * 4:(y + 1) * width * 4] for y in range(height))
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def write_if_changed(path, data):
    """Leaves an unchanged file alone, so its time (and a browser's copy of
    it) stays."""
    if os.path.exists(path) and open(path, "rb").read() == data:
        return
    with open(path + ".part", "wb") as f:
        f.write(data)
    os.replace(path + ".part", path)


def main():
    web_dir, source_dir, node, icons_js = sys.argv[1:5]
    with tempfile.TemporaryDirectory() as raw:
        subprocess.run([node, icons_js, raw] + [str(s) for s in ICON_SIZES], check=True)
        for size in ICON_SIZES:
            rgba = open(os.path.join(raw, f"icon-{size}.rgba"), "rb").read()
            if len(rgba) != size * size * 4:
                sys.exit(f"finish_page: icon-{size}.rgba holds {len(rgba)} bytes, not {size * size * 4}")
            write_if_changed(os.path.join(web_dir, f"icon-{size}.png"), png(size, size, rgba))
    shutil.copyfile(os.path.join(source_dir, "manifest.webmanifest"),
                    os.path.join(web_dir, "manifest.webmanifest"))

    digest = hashlib.sha256()
    for name in CACHED:
        digest.update(name.encode() + b"\0" + open(os.path.join(web_dir, name), "rb").read())
    version = digest.hexdigest()[:16]
    worker = open(os.path.join(source_dir, "sw.js")).read()
    worker = worker.replace("@VERSION@", version).replace("@FILES@", json.dumps(CACHED))
    write_if_changed(os.path.join(web_dir, "sw.js"), worker.encode())

    for name in SERVED:
        path = os.path.join(web_dir, name)
        write_if_changed(path + ".gz", gzip.compress(open(path, "rb").read(), 9, mtime=0))
    write_if_changed(os.path.join(web_dir, "page-files.txt"), "".join(n + "\n" for n in SERVED).encode())
    print(f"finish_page: version {version}")


if __name__ == "__main__":
    main()
