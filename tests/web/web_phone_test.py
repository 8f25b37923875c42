"""The browser build as a phone meets it, in headless Chromium at a phone's
screen (390x844 CSS pixels, device pixel ratio 3, touch, standalone
display), against a real records server in a network namespace of its own:
  1. the page is installable (DevTools reports no installability errors) and
     its service worker holds this build's files after the first visit;
  2. every control a player sees at each of the twelve moments is pressed
     by a real touch event where it is drawn, each from a fresh start of its
     moment, and takes the press (the control shows it was pressed; one
     press per touch, and none of them reaches the game as a tap);
  3. with the page's server gone and the network cut, a reload opens the
     game from the cache and level 1 played by touch wins with the desktop's
     time; the best stays pending, the boards show the offline state, and
     the device buzzed at each launch;
  4. when the network returns, the next scene start sends the pending best;
     the server proves the run the touches made and keeps it as proven with
     its replayed time, which its board gives (behind another pilot who sent
     the same run first);
  5. muted, the same run does not buzz, and the finish panel's board shows
     the player's row with the server's time; a hidden page stops the game;
  6. the level's idle screen offers to race the pilot ahead; a touch on the
     offer fetches that run and rebuilds its ghost in slices over frames
     (the page has no threads), and the ghost flies in the next run.
The page runs with loop=manual: the test runs the frames, 1/60 s each, so a
touch lands on the frame a replay needs.
usage: web_phone_test.py WEB_DIR RECORDS_BINARY [SCREENSHOT_DIR]"""
import json
import os
import re
import sqlite3
import sys
import tempfile
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Servers, in_own_network, png_is_blank, post  # noqa: E402

SETTINGS = "/libsdl/orbithop/orbithop/settings.json"
LEVEL_1_STORED = "3.6599972"
MUTED = re.compile(r'"sound_muted"\s*:\s*\{\s*"int"\s*:\s*1')
PENDING = re.compile(r'"level_0_record_pending"\s*:\s*\{\s*"int"\s*:\s*1')
RUN = re.compile(r'"level_0_record_run"\s*:\s*\{\s*"string"\s*:\s*"([0-9a-zA-Z.]+)"')
BASE = "/KORVU/Tiko_Brum_1.0/"
NAME = "thumbpilot"
AHEAD = "vega"  # a pilot who sends the same run first
# Level 1's replay (scenes/level/replays/level_00.scn) as touches: frames
# to run, then a touch, counted from the scene's load.
# Frames before the start control is touched: half a second, in the same
# place of the six-frame cycle of physics steps as the replay's press (five
# 0.02 s steps fall in six frames), so the taps meet the steps the replay
# met; and long enough that the run's replay, when the page rebuilds its
# ghost for a race, takes more than one slice of frames.
LEVEL_1_START_AFTER = 31
LEVEL_1_TAPS_AFTER = (46, 145)  # frames run before each tap, from the start's touch
# What the run field says of those touches: the start taken in the scene's
# second frame, then each tap's frames since the event before it.
LEVEL_1_RUN_EVENTS = f"{LEVEL_1_START_AFTER + 1}s{LEVEL_1_TAPS_AFTER[0]}t{LEVEL_1_TAPS_AFTER[1]}t"
# The replayed time as the boards write it.
LEVEL_1_BOARD = "3.7"
FINISH_BOARD = "UI/raiting_system/board/content/"


class Phone:
    def __init__(self, browser, servers):
        self.b, self.s = browser, servers

    def open(self, query, online=True):
        params = f"ads=never&records={self.s.records}&loop=manual&seed=1"
        if online:
            params += "&online=1"
        self.b.console.clear()
        self.b.open(f"{self.s.origin}/index.html?{params}&{query}")
        self.b.wait_for(lambda: self.b.evaluate(
            "!!(window.Module && Module.orbitScene && Module._orbit_web_step)"), 60,
            f"the page ({query}) to start")

    def scene(self):
        return self.b.evaluate("Module.orbitScene || ''")

    def step(self, frames):
        self.b.evaluate(f"Module._orbit_web_step({frames})")

    def step_until(self, predicate, frames, what):
        for _ in range(0, frames, 5):
            if predicate():
                return
            self.step(5)
            self.b.pump(0.02)
        if not predicate():
            raise AssertionError(f"{what} did not happen in {frames} frames; console:\n" +
                                 "\n".join(self.b.console[-30:]))

    def box(self):
        return self.b.evaluate("(() => { const r = Module.canvas.getBoundingClientRect();"
                               " return [r.left, r.top, r.width, r.height]; })()")

    def controls(self):
        return json.loads(self.b.evaluate(
            "Module.ccall('orbit_web_controls', 'string', [], [])"))

    def touch_at(self, fx, fy):
        left, top, w, h = self.box()
        self.b.tap(left + w * fx, top + h * fy)

    def touch_control(self, path):
        found = [c for c in self.controls() if c["path"] == path or c["path"].endswith("/" + path)]
        assert found, f"no visible control {path}; in sight: {[c['path'] for c in self.controls()]}"
        left, top, _, _ = self.box()
        self.b.tap(left + found[0]["x"], top + found[0]["y"])
        return found[0]["path"]

    def texts(self):
        return json.loads(self.b.evaluate("Module.ccall('orbit_web_texts', 'string', [], [])"))

    def finish_board(self):
        """The finish panel's board rows as drawn, (time, name) each: a row's
        two labels come one after the other."""
        labels = [t["text"] for t in self.texts() if t["path"].startswith(FINISH_BOARD)]
        return list(zip(labels[0::2], labels[1::2]))

    def object(self, path):
        return json.loads(self.b.evaluate(
            f"Module.ccall('orbit_web_object', 'string', ['string'], ['{path}'])"))

    def race_offer(self):
        return next((t["text"] for t in self.texts() if t["path"] == "UI/race_btn/text"), "")

    def presses(self):
        return self.b.evaluate("Module.orbitPresses || []")

    def stored(self):
        return self.b.evaluate(
            f"(() => {{ try {{ return Module.FS.readFile('{SETTINGS}', {{encoding: 'utf8'}}); }}"
            " catch (e) { return ''; } })()") or ""

    def play_level_1(self):
        """Level 1 by touch, on the replay's frames, to the win."""
        self.step(LEVEL_1_START_AFTER)
        self.touch_control("start_to_play_btn")
        for frames in LEVEL_1_TAPS_AFTER:
            self.step(frames)
            self.touch_at(0.5, 0.62)  # open space: a tap, no control
        self.step(1)
        self.step_until(lambda: '"level_0_record"' in self.stored(), 200, "level 1's win")
        match = re.search(r'"level_0_record"\s*:\s*\{\s*"float"\s*:\s*([-0-9.eE+]+)',
                          self.stored())
        assert match and match.group(1) == LEVEL_1_STORED, \
            f"level 1 stored {match.group(1) if match else self.stored()}, not {LEVEL_1_STORED}"


def moments(phone):
    """Each moment's way there from a fresh page, as in the desktop's test."""
    def menu(then=None):
        def reach():
            phone.open("scene=MenuScen")
            phone.step(10)
            if then:
                phone.touch_control(then)
                phone.step(10)
        return reach

    def level(then=()):
        def reach():
            phone.open("scene=LevelGameplayScene&level=1")
            phone.step(30)
            for action in then:
                action()
        return reach

    def start_level():
        phone.touch_control("start_to_play_btn")
        phone.step(20)

    def lose_level():
        # Past the window in which a tap lands on the next planet.
        phone.step(80)
        phone.touch_at(0.5, 0.62)
        phone.step(400)

    def won():
        phone.open("scene=LevelGameplayScene&level=1")
        phone.play_level_1()
        phone.step(240)

    def endless(start=False):
        def reach():
            phone.open("scene=EdlessModeGameplay")
            phone.step(30)
            if start:
                phone.touch_control("canvas_intro/start_button")
                phone.step(20)
        return reach

    def intro():
        phone.open("scene=IntroScen")
        phone.step(30)

    return [("intro", intro), ("menu", menu()), ("menu_levels", menu("LevelModeButton")),
            ("menu_endless", menu("EndlessModeButton")),
            ("menu_settings", menu("SettingsButton")), ("level_idle", level()),
            ("level_run", level([start_level])), ("level_lost", level([start_level, lose_level])),
            ("level_won", won), ("endless_idle", endless()), ("endless_run", endless(True))]


def press_every_control(phone, name, reach):
    reach()
    controls = [c["path"] for c in phone.controls()]
    assert controls, f"no control in sight at {name}"
    for path in controls:
        reach()
        before = len(phone.presses())
        phone.touch_control(path)
        phone.step(1)
        presses = phone.presses()[before:]
        phone.b.close_other_tabs()
        assert len(presses) == 1, f"{name}: a touch on {path} made {len(presses)} presses"
        assert presses[0]["took"], f"{name}: the touch on {path} became a tap"
        assert presses[0]["control"] == path, \
            f"{name}: the touch on {path} pressed {presses[0]['control'] or 'nothing'}"
    return len(controls)


def rating_names(servers):
    with urllib.request.urlopen(f"{servers.records}{BASE}get_level_raiting.php?level_index=0",
                                timeout=10) as r:
        return r.read().decode()


def kept_best(servers, name):
    """(tenths, proven, run) of the player's level 1 best as the server
    stored it; None when it holds none."""
    with sqlite3.connect(f"file:{servers.work}/records.db?mode=ro", uri=True) as db:
        return db.execute("SELECT b.tenths, b.proven, b.run FROM level_bests b JOIN users u"
                          " ON u.id = b.user_id WHERE u.name = ? AND b.level_index = 0",
                          (name,)).fetchone()


def main():
    in_own_network()
    import cdp

    web_dir, records_bin = sys.argv[1], sys.argv[2]
    shots = sys.argv[3] if len(sys.argv) > 3 else tempfile.mkdtemp(prefix="orbit-phone-shots-")
    os.makedirs(shots, exist_ok=True)
    servers = Servers(web_dir, records_bin, tempfile.mkdtemp(prefix="orbit-phone-test-"))
    browser = None
    try:
        servers.start()
        browser = cdp.Browser(width=390, height=844)
        browser.emulate_phone()
        phone = Phone(browser, servers)

        # 1. First visit: installable, and the worker keeps this build.
        phone.open("")
        browser.wait_for(lambda: browser.evaluate(
            "!!navigator.serviceWorker.controller"), 60, "the service worker to take the page")
        browser.wait_for(lambda: browser.evaluate(
            "caches.keys().then(k => Promise.all(k.map(n => caches.open(n).then(c => c.keys()))))"
            ".then(all => all.length == 1 && all[0].length >= 7)"), 60,
            "the worker's cache to hold the page")
        errors = browser.installability_errors()
        assert errors == [], f"not installable: {errors}"
        phone.step(10)
        assert phone.scene() == "RegistrationScene", phone.scene()
        shot = os.path.join(shots, "phone_registration.png")
        browser.screenshot(shot, css_pixels=True)
        assert not png_is_blank(shot), f"{shot} is blank"

        # 2. Every control by touch: registration's first, while no name is
        # stored; then register by touch (the other moments come after 4).
        pressed = {"registration": press_every_control(phone, "registration", lambda: (
            phone.open(""), phone.step(10)))}
        phone.open("")
        phone.step(10)
        phone.touch_control("NameField")
        phone.step(2)
        browser.type_text(NAME)
        phone.step(2)
        phone.touch_control("RegistrationButton")
        phone.step_until(lambda: phone.scene() == "IntroScen", 600, "registration")
        phone.step_until(lambda: "orbithop: settings saved" in browser.console, 60,
                         "the name saved to IndexedDB")

        # 3. No network: the page's server is gone and the phone is offline.
        servers.stop_page()
        browser.network(offline=True)
        phone.open("scene=LevelGameplayScene&level=1", online=False)
        phone.play_level_1()
        assert PENDING.search(phone.stored()), "the offline best is not pending"
        run = RUN.search(phone.stored())
        assert run, "the offline best keeps no run"
        status, token = post(servers.records + BASE + "registration.php",
                             {"username": AHEAD, "active_index": "0"})
        assert status == 200, f"{AHEAD} not registered: {status} {token}"
        status, text = post(servers.records + BASE + "insert_level_record.php",
                            {"username": AHEAD, "record": LEVEL_1_BOARD, "level_index": "0",
                             "token": token, "run": run.group(1)})
        assert status == 200, f"{AHEAD}'s copy of the run refused: {status} {text}"
        pulses = browser.evaluate("Module.orbitPulses || 0")
        assert pulses >= len(LEVEL_1_TAPS_AFTER), f"{pulses} buzzes for two launches"
        phone.step(240)
        browser.screenshot(os.path.join(shots, "phone_offline_won.png"), css_pixels=True)
        assert NAME not in rating_names(servers), "the server has a best sent with no network"

        # 4. The network returns; the menu's start sends the pending best.
        browser.network(offline=False)
        browser.evaluate("Module.orbitForceOnline = true")
        servers.start_page()
        phone.touch_control("menu_button")
        phone.step_until(lambda: phone.scene() == "MenuScen", 120, "the menu")
        phone.step_until(lambda: f"/{NAME}/" in rating_names(servers), 600,
                         "the pending best to reach the server")
        phone.step_until(lambda: not PENDING.search(phone.stored()), 120,
                         "the pending flag to clear")
        board = rating_names(servers)
        assert board == f"{AHEAD}/{LEVEL_1_BOARD}/{NAME}/{LEVEL_1_BOARD}/", \
            f"the server's board: {board}"
        kept = kept_best(servers, NAME)
        assert kept and kept[:2] == (37, 1), f"the server kept {kept}, not 3.7 proven"
        assert kept[2].split(".")[-1] == LEVEL_1_RUN_EVENTS, \
            f"the kept run {kept[2]} is not the touches' {LEVEL_1_RUN_EVENTS}"

        # 2, continued: the other eleven moments.
        for name, reach in moments(phone):
            pressed[name] = press_every_control(phone, name, reach)
        # The settings moment may have left the sound off (a press is kept,
        # as a player's is), and the buzz with it: on again, by touch.
        menu_settings = dict(moments(phone))["menu_settings"]
        for _ in range(2):
            menu_settings()
            if not MUTED.search(phone.stored()):
                break
            phone.touch_control("MuteButton")
            phone.step(5)
            phone.step_until(lambda: "orbithop: settings saved" in browser.console, 60,
                             "the sound setting saved")
        assert not MUTED.search(phone.stored()), "the sound did not come back on"
        phone.open("scene=MenuScen")
        phone.step(30)
        browser.screenshot(os.path.join(shots, "phone_menu.png"), css_pixels=True)

        # 5. Muted: no buzz. Hidden: the game's frames stop.
        phone.open("scene=LevelGameplayScene&level=1&mute=1")
        phone.play_level_1()
        assert not browser.evaluate("Module.orbitPulses || 0"), "a muted game buzzed"
        phone.step_until(lambda: (LEVEL_1_BOARD, NAME) in phone.finish_board(), 600,
                         "the player's row on the finish panel's board")
        browser.screenshot(os.path.join(shots, "phone_board.png"), css_pixels=True)

        # 6. The race: offered on the idle screen, rebuilt over frames, flown.
        phone.open("scene=LevelGameplayScene&level=1")
        offer = f"RACE {AHEAD} ({LEVEL_1_BOARD})"
        phone.step_until(lambda: phone.race_offer() == offer, 600, f"the offer '{offer}'")
        phone.touch_control("race_btn")
        said = []
        for _ in range(600):
            phone.step(1)
            browser.pump(0.01)
            if not said or said[-1] != phone.race_offer():
                said.append(phone.race_offer())
            if said[-1].startswith("RACING"):
                break
        assert said[-1] == f"RACING {AHEAD} - tap to stop", f"the race control said {said}"
        assert f"Building {AHEAD}'s ghost..." in said, f"no rebuild over frames: {said}"
        phone.touch_control("start_to_play_btn")
        phone.step(30)
        ghost = phone.object("Ghost/look")
        phone.step(40)  # past the first tap: in flight
        later = phone.object("Ghost/look")
        assert ghost and ghost["active"] and later["active"], f"the ghost is not drawn: {ghost}"
        assert (ghost["x"], ghost["y"]) != (later["x"], later["y"]), "the ghost does not fly"
        browser.screenshot(os.path.join(shots, "phone_race.png"), css_pixels=True)
        phone.open("scene=LevelGameplayScene&level=1")
        phone.step(10)
        browser.evaluate(
            "Object.defineProperty(document, 'hidden', {value: true, configurable: true});"
            "Object.defineProperty(document, 'visibilityState', {value: 'hidden', configurable: true});"
            "document.dispatchEvent(new Event('visibilitychange'))")
        phone.step(2)
        frames = browser.evaluate("Module.orbitSceneFrames")
        phone.step(30)
        assert browser.evaluate("Module.orbitSceneFrames") == frames, "a hidden page played on"
        browser.evaluate(
            "Object.defineProperty(document, 'hidden', {value: false, configurable: true});"
            "Object.defineProperty(document, 'visibilityState', {value: 'visible', configurable: true});"
            "document.dispatchEvent(new Event('visibilitychange'))")
        phone.step(5)
        assert browser.evaluate("Module.orbitSceneFrames") > frames, "the page did not play on"

        print("web phone test: installable; controls pressed by touch: " +
              ", ".join(f"{k} {v}" for k, v in pressed.items()) +
              f"; offline level 1 stored {LEVEL_1_STORED}, sent when online, proven and shown as "
              f"{LEVEL_1_BOARD}; raced {AHEAD}'s ghost ({' / '.join(said)}); screenshots in {shots}")
    finally:
        if browser:
            browser.close()
        servers.stop()


if __name__ == "__main__":
    main()
