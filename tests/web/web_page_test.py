"""The browser build in headless Chromium against a real records server, in
a network namespace of its own (loopback only):
  1. the registration scene draws (a screenshot that is not blank),
  2. a name typed and Start pressed through DevTools input registers it on
     the server,
  3. after a reload the page lands on the menu (the settings persisted),
  4. the level 1 replay plays to a win with the same stored time as the
     desktop game, and the server, which keeps proven records only, proves
     the run the page sent with it and shows its replayed time.
usage: web_page_test.py WEB_DIR RECORDS_BINARY [SCREENSHOT_DIR]"""
import os
import re
import sys
import tempfile
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Servers, in_own_network, png_is_blank, post  # noqa: E402

SETTINGS = "/libsdl/orbithop/orbithop/settings.json"
# Level 1's replay: 3.66 s on the desktop, stored as the float nearest it.
LEVEL_1_STORED = "3.6599972"
BASE = "/KORVU/Tiko_Brum_1.0/"


def main():
    in_own_network()
    import cdp

    web_dir, records_bin = sys.argv[1], sys.argv[2]
    shots = sys.argv[3] if len(sys.argv) > 3 else tempfile.mkdtemp(prefix="orbit-web-shots-")
    os.makedirs(shots, exist_ok=True)
    servers = Servers(web_dir, records_bin, tempfile.mkdtemp(prefix="orbit-web-test-"))
    origin, records = servers.origin, servers.records
    browser = None
    try:
        servers.start()
        browser = cdp.Browser()
        page = f"{origin}/index.html?online=1&ads=never&records={records}"
        scene = lambda: browser.evaluate("window.Module && Module.orbitScene || ''")

        # 1. The registration scene.
        browser.open(page)
        browser.wait_for(lambda: scene() == "RegistrationScene", 60, "the registration scene")
        browser.pump(1.5)
        shot = os.path.join(shots, "web_registration.png")
        browser.screenshot(shot)
        assert not png_is_blank(shot), f"{shot} is blank"

        # 2. Register through the page.
        box = browser.evaluate(
            "(() => { const r = Module.canvas.getBoundingClientRect();"
            " return [r.left, r.top, r.width, r.height]; })()")
        at = lambda fx, fy: (box[0] + box[2] * fx, box[1] + box[3] * fy)
        browser.click(*at(0.5, 0.52))  # the name field
        browser.pump(0.5)
        browser.type_text("webpilot")
        browser.pump(0.5)
        browser.screenshot(os.path.join(shots, "web_registration_typed.png"))
        browser.click(*at(0.5, 0.615))  # Start
        browser.wait_for(lambda: scene() not in ("", "RegistrationScene"), 30,
                         "leaving the registration scene")
        status, text = post(records + BASE + "registration.php",
                            {"username": "webpilot", "active_index": "0"})
        assert status == 409, f"the server should hold webpilot already: {status} {text}"
        browser.wait_for(lambda: "orbithop: settings saved" in browser.console, 30,
                         "the settings saved to IndexedDB")
        after_start = scene()

        # 3. A reload lands past the registration.
        browser.console.clear()
        browser.reload()
        browser.wait_for(lambda: scene() != "", 60, "a scene after the reload")
        browser.pump(1.0)
        first = scene()
        assert first != "RegistrationScene", "the reload asked for a name again"
        browser.wait_for(lambda: scene() == "MenuScen", 30, "the menu after the reload")
        browser.pump(1.0)
        browser.screenshot(os.path.join(shots, "web_menu.png"))

        # 4. Level 1 from its replay.
        browser.open(f"{origin}/index.html?online=1&records={records}&autoplay=level:1")
        stored = lambda: browser.evaluate(
            f"(() => {{ try {{ return Module.FS.readFile('{SETTINGS}', {{encoding: 'utf8'}}); }}"
            " catch (e) { return ''; } })()") or ""
        browser.wait_for(lambda: '"level_0_record"' in stored(), 120, "level 1 won")
        match = re.search(r'"level_0_record"\s*:\s*\{\s*"float"\s*:\s*([-0-9.eE+]+)', stored())
        assert match and match.group(1) == LEVEL_1_STORED, \
            f"level 1 stored {match.group(1) if match else stored()}, not {LEVEL_1_STORED}"
        board = lambda: urllib.request.urlopen(
            records + BASE + "get_level_raiting.php?level_index=0", timeout=10).read().decode()
        browser.wait_for(lambda: board() == "webpilot/3.7/", 30, "the proven best on the board")
        print(f"web page test: registration, reload to {first} (after Start: {after_start}), "
              f"level 1 stored {match.group(1)}; screenshots in {shots}")
    finally:
        if browser:
            browser.close()
        servers.stop()


if __name__ == "__main__":
    main()
