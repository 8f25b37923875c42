"""The browser page on a slow phone: headless Chromium at a phone's screen
(390x844 CSS pixels, device pixel ratio 3, touch) with the CPU throttled,
playing a level 15 run (its replay) and a 100-planet endless run (the
endless bot), at 1x (the baseline, measured in the same run), 4x and 6x.
For each: the time spent in each pass of the game's loop and the gap
between passes (p50, p95, max, and the share of passes over 16.7 ms), and
the ratio of each p95 to the baseline's. Then the first frame of a cold
visit on a throttled CPU and a slow network, and the bytes it moved.
Serves the page as `make web-run` does (scripts/serve-web, gzip), in a
network namespace of its own.
usage: phone_frames.py WEB_DIR RECORDS_BINARY [--repeats N] [--rates 1,4,6]
                       [--runs level15,endless100,first] [--shots DIR]
(On a machine without a GPU the browser draws in software, in its GPU
process, which the CPU throttle does not slow: the gaps between passes
show that drawing, the passes the game's own work.)"""
import argparse
import os
import re
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))), "tests", "web"))
from harness import Servers, in_own_network  # noqa: E402

SETTINGS = "/libsdl/orbithop/orbithop/settings.json"
RATES = (1, 4, 6)
# Lighthouse's mobile network: 150 ms round trip, 1.6 Mbit/s down, 750 kbit/s up.
SLOW_4G = {"latency_ms": 150, "down_bytes_per_s": 1600 * 1000 // 8, "up_bytes_per_s": 750 * 1000 // 8}


def percentile(values, p):
    values = sorted(values)
    if not values:
        return float("nan")
    k = (len(values) - 1) * p / 100
    lo, hi = int(k), min(int(k) + 1, len(values) - 1)
    return values[lo] + (values[hi] - values[lo]) * (k - lo)


def loadavg():
    return open("/proc/loadavg").read().split()[0]


def phone(cdp, rate):
    browser = cdp.Browser(width=390, height=844)
    browser.emulate_phone()
    browser.throttle_cpu(rate)
    return browser


def run(cdp, servers, rate, what, shot=None):
    """One run; returns (pass ms list, gap ms list, seconds). `shot`: a file
    for a picture of the page halfway through the run (at one pixel per
    CSS pixel)."""
    browser = phone(cdp, rate)
    try:
        query = "autoplay=level:15" if what == "level15" else "autoplay=endless"
        browser.open(f"{servers.origin}/index.html?online=1&ads=never&records={servers.records}"
                     f"&seed=1&{query}")
        browser.wait_for(lambda: browser.evaluate("!!(window.Module && Module.orbitScene)"), 120,
                         "the page to start")
        browser.evaluate("Module.orbitRecordFrames = true")
        began = time.time()
        if what == "level15":
            done = ("(() => { try { return Module.FS.readFile('" + SETTINGS + "', {encoding: 'utf8'})"
                    ".includes('\"level_14_record\"'); } catch (e) { return false; } })()")
        else:
            done = "(Module.orbitPlanets || 0) >= 100"
        if shot:
            halfway = ("(Module.orbitSceneFrames || 0) >= 900" if what == "level15"
                       else "(Module.orbitPlanets || 0) >= 50")
            browser.wait_for(lambda: browser.evaluate(halfway), 1800, what + ", halfway")
            browser.screenshot(shot, css_pixels=True)
        browser.wait_for(lambda: browser.evaluate(done), 1800, what)
        seconds = time.time() - began
        log = browser.evaluate("Module.orbitFrameLog")
    finally:
        browser.close()
    # The first passes of a scene make its sprites: the run is what follows.
    log = log[30:]
    passes = [ms for _, ms in log]
    gaps = [b[0] - a[0] for a, b in zip(log, log[1:])]
    return passes, gaps, seconds


def sent_bytes(log, since):
    """The bodies the page's server sent after line `since` of its log, by
    file."""
    sent = {}
    for line in open(log).read().splitlines()[since:]:
        m = re.search(r'"GET (/[^ ?]*)\S* HTTP/[0-9.]+" (\d+) (\d+|-)', line)
        if m and m.group(3) != "-":
            sent[m.group(1)] = sent.get(m.group(1), 0) + int(m.group(3))
    return sent


def first_visit(cdp, servers, rate, log):
    browser = phone(cdp, rate)
    try:
        browser.network(**SLOW_4G)
        # The emulated network holds back the page's requests but not the
        # service worker's, whose downloads the page would then find in the
        # HTTP cache: the first visit is timed with the worker kept out, as
        # if it were still installing, and its own share (the icons, the
        # checks of the rest) counted after.
        held = browser.call("Page.addScriptToEvaluateOnNewDocument", source=(
            "navigator.serviceWorker.register = () => new Promise(() => {});"))["identifier"]
        since = len(open(log).read().splitlines())
        url = f"{servers.origin}/index.html?online=1&ads=never&records={servers.records}"
        browser.open(url)
        browser.wait_for(lambda: browser.evaluate("!!(window.Module && Module.orbitFirstFrameAt)"),
                         300, "the first frame")
        first = browser.evaluate("Module.orbitFirstFrameAt")
        moved = sent_bytes(log, since)
        browser.call("Page.removeScriptToEvaluateOnNewDocument", identifier=held)
        since = len(open(log).read().splitlines())
        browser.open(url)
        browser.wait_for(lambda: browser.evaluate("!!navigator.serviceWorker.controller"), 300,
                         "the service worker")
        browser.pump(2)
        worker = sent_bytes(log, since)
        # A second visit: the service worker's copy, no network needed.
        browser.network(offline=True)
        browser.open("about:blank")
        browser.wait_for(lambda: browser.evaluate("!window.Module"), 30, "the page to go")
        browser.open(url)
        ready = "window.Module && Module.orbitFirstFrameAt || 0"
        browser.wait_for(lambda: browser.evaluate(ready), 300, "the first frame, offline")
        cached = browser.evaluate(ready)
    finally:
        browser.close()
    return first, moved, worker, cached


def row(label, values, base):
    p50, p95, top = percentile(values, 50), percentile(values, 95), max(values)
    over = 100.0 * sum(1 for v in values if v > 16.7) / len(values)
    ratio = p95 / base if base else float("nan")
    return f"| {label} | {p50:.2f} | {p95:.2f} | {top:.1f} | {over:.1f}% | {ratio:.2f} |"


def main():
    in_own_network()
    import cdp

    parser = argparse.ArgumentParser()
    parser.add_argument("web_dir")
    parser.add_argument("records_bin")
    parser.add_argument("--repeats", type=int, default=1)
    parser.add_argument("--rates", default=",".join(str(r) for r in RATES))
    parser.add_argument("--runs", default="level15,endless100,first")
    parser.add_argument("--shots", help="a folder for a picture of each run's first repeat")
    args = parser.parse_args()
    web_dir, records_bin, repeats = args.web_dir, args.records_bin, args.repeats
    rates = [int(r) for r in args.rates.split(",")]
    runs = args.runs.split(",")
    work = tempfile.mkdtemp(prefix="orbit-phone-bench-")
    servers = Servers(web_dir, records_bin, work)
    page_log = os.path.join(work, "page.log")
    try:
        servers.start(page_log)
        print(f"load before: {loadavg()}  (nproc {os.cpu_count()})")
        for what in [r for r in runs if r in ("level15", "endless100")]:
            def shot(rate, repeat):
                if not args.shots or repeat:
                    return None
                os.makedirs(args.shots, exist_ok=True)
                return os.path.join(args.shots, f"web_phone_{what}_{rate}x.png")
            results = {rate: [run(cdp, servers, rate, what, shot(rate, i)) for i in range(repeats)]
                       for rate in rates}
            for kind, index in (("pass", 0), ("gap", 1)):
                print(f"\n{what}, {kind} ms (phone 390x844 @3, {repeats} run(s) each;"
                      f" ratio: p95 / the {rates[0]}x p95)")
                print("| CPU | p50 | p95 | max | > 16.7 ms | ratio |")
                print("|---|---|---|---|---|---|")
                base = percentile([v for r in results[rates[0]] for v in r[index]], 95)
                for rate in rates:
                    values = [v for r in results[rate] for v in r[index]]
                    line = row(f"{rate}x", values, base)
                    if repeats > 1:
                        p95s = [percentile(r[index], 95) for r in results[rate]]
                        line += f" p95 min-max {min(p95s):.2f}-{max(p95s):.2f}"
                    print(line)
            print("run seconds: " + ", ".join(
                f"{rate}x " + "/".join(f"{r[2]:.0f}" for r in results[rate]) for rate in rates))
            print(f"load now: {loadavg()}")

        if "first" not in runs:
            return
        print("\nfirst visit, slow 4G (150 ms, 1.6 Mbit/s down), CPU 4x:")
        first, moved, worker, cached = first_visit(cdp, servers, 4, page_log)
        for name, sent in sorted(moved.items()):
            print(f"  {name}: {sent} bytes sent (bodies, gzip where taken)")
        print(f"  first frame {first / 1000:.2f} s after navigation; {sum(moved.values())} bytes")
        print(f"  then the service worker's install: {sum(worker.values())} bytes more ("
              + ", ".join(f"{n} {b}" for n, b in sorted(worker.items())) + ")")
        print(f"  again, offline from the service worker's copy: first frame {cached / 1000:.2f} s")
        print(f"load after: {loadavg()}")
    finally:
        servers.stop()


if __name__ == "__main__":
    main()
