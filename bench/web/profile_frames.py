"""Where a pass of the browser page's loop goes on a slow phone: headless
Chromium as a phone (390x844 CSS pixels, device pixel ratio 3, touch) with
the CPU throttled, playing a level 15 run or the endless bot, under
DevTools' CPU profiler. Prints the functions that took the most time
(their own time, and with what they called) and the WebGL calls the page
made per drawn frame, by name: those counts are the same on every machine,
so a change to the drawing shows in them whatever the machine's load.
Function names need a page linked with --profiling-funcs (otherwise wasm
functions show as numbers).
usage: profile_frames.py WEB_DIR RECORDS_BINARY [--rate 4] [--seconds 20]
                         [--run level15|endless] [--top 40] [--save FILE]"""
import argparse
import collections
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))), "tests", "web"))
from harness import Servers, in_own_network  # noqa: E402

# Counts every call of a WebGL method, by name, from the page's first line.
COUNT_GL = """
(() => {
  const calls = window.orbitGlCalls = {};
  for (const proto of [WebGLRenderingContext.prototype,
                       self.WebGL2RenderingContext && WebGL2RenderingContext.prototype]) {
    if (!proto) continue;
    for (const name of Object.getOwnPropertyNames(proto)) {
      const d = Object.getOwnPropertyDescriptor(proto, name);
      if (!d || typeof d.value !== 'function') continue;
      const real = d.value;
      proto[name] = function(...args) {
        calls[name] = (calls[name] || 0) + 1;
        return real.apply(this, args);
      };
    }
  }
})();
"""


def self_and_total(profile):
    """Milliseconds of own time and of time with callees, by function."""
    nodes = {n["id"]: n for n in profile["nodes"]}
    interval = collections.Counter()
    samples, deltas = profile.get("samples", []), profile.get("timeDeltas", [])
    for i, node in enumerate(samples):
        nxt = deltas[i + 1] if i + 1 < len(deltas) else 0
        interval[node] += nxt / 1000.0
    parent = {}
    for n in profile["nodes"]:
        for c in n.get("children", []):
            parent[c] = n["id"]

    def name(n):
        f = nodes[n]["callFrame"]
        return f["functionName"] or f"({os.path.basename(f['url']) or 'program'})"

    own, total = collections.Counter(), collections.Counter()
    for node, ms in interval.items():
        own[name(node)] += ms
        seen = set()
        at = node
        while at is not None:
            label = name(at)
            if label not in seen:
                total[label] += ms
                seen.add(label)
            at = parent.get(at)
    return own, total


def main():
    in_own_network()
    import cdp

    parser = argparse.ArgumentParser()
    parser.add_argument("web_dir")
    parser.add_argument("records_bin")
    parser.add_argument("--rate", type=float, default=4)
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--run", default="level15", choices=("level15", "endless"))
    parser.add_argument("--top", type=int, default=40)
    parser.add_argument("--save", help="also write the profile here (.cpuprofile: DevTools opens it)")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="orbit-phone-profile-")
    servers = Servers(args.web_dir, args.records_bin, work)
    servers.start()
    browser = cdp.Browser(width=390, height=844)
    try:
        browser.emulate_phone()
        browser.throttle_cpu(args.rate)
        browser.call("Page.addScriptToEvaluateOnNewDocument", source=COUNT_GL)
        query = "autoplay=level:15" if args.run == "level15" else "autoplay=endless"
        browser.open(f"{servers.origin}/index.html?online=1&ads=never&records={servers.records}"
                     f"&seed=1&{query}")
        browser.wait_for(lambda: browser.evaluate("!!(window.Module && Module.orbitScene)"), 120,
                         "the page to start")
        # Past the scene's first frames, which make its sprites.
        browser.pump(5)
        browser.call("Profiler.enable")
        browser.call("Profiler.setSamplingInterval", interval=250)
        frames0 = browser.evaluate("Module.orbitSceneFrames || 0")
        calls0 = browser.evaluate("Object.assign({}, window.orbitGlCalls)")
        browser.evaluate("Module.orbitRecordFrames = true; Module.orbitFrameLog = []")
        browser.call("Profiler.start")
        began = time.time()
        browser.pump(args.seconds)
        profile = browser.call("Profiler.stop")["profile"]
        wall = time.time() - began
        frames = browser.evaluate("Module.orbitSceneFrames || 0") - frames0
        calls = browser.evaluate("Object.assign({}, window.orbitGlCalls)")
        log = browser.evaluate("Module.orbitFrameLog")
    finally:
        browser.close()
        servers.stop()

    if args.save:
        import json
        with open(args.save, "w") as f:
            json.dump(profile, f)
    own, total = self_and_total(profile)
    busy = sum(ms for n, ms in own.items() if n not in ("(idle)", "(program)"))
    passes = [ms for _, ms in log]
    print(f"{args.run} at {args.rate:g}x CPU, {wall:.1f} s: {len(passes)} passes"
          f" ({sum(passes):.0f} ms in them), {frames} scene frames;"
          f" {busy:.0f} ms sampled busy; load {open('/proc/loadavg').read().split()[0]}")
    print(f"\nown time (top {args.top}), ms and share of busy:")
    for n, ms in own.most_common(args.top):
        print(f"  {ms:9.1f}  {100 * ms / busy:5.1f}%  {n}")
    print(f"\nwith callees (top {args.top}):")
    for n, ms in total.most_common(args.top):
        print(f"  {ms:9.1f}  {100 * ms / busy:5.1f}%  {n}")
    drawn = max(len(passes), 1)
    diff = {k: v - calls0.get(k, 0) for k, v in calls.items() if v - calls0.get(k, 0) > 0}
    print(f"\nWebGL calls per pass ({sum(diff.values()) / drawn:.1f} in all):")
    for k, v in sorted(diff.items(), key=lambda kv: -kv[1]):
        print(f"  {v / drawn:8.1f}  {k}")


if __name__ == "__main__":
    main()
