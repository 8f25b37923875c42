#!/usr/bin/env python3
"""Fails when code outside the engine's backends includes a Box2D or SDL header.

Game, tool and test code reaches physics, drawing, sound and windows through
the engine's own headers; Box2D and SDL stay behind them. An include counts
whether the file writes it itself or reaches it through a project header, so
an engine header that starts to include SDL shows up at every file that
includes it, not only at the header.

Usage: check_backend_includes.py SOURCE_ROOT      check the tree
       check_backend_includes.py --self-test      check the checker
"""
import pathlib
import re
import sys
import tempfile

# Who may include each library, relative to the source root (a folder ends in
# "/"), with the reason. Keep this short: when folders move, update the paths.
ALLOWED = {
    "Box2D": {
        "src/engine/core/physics.cpp": "the engine's physics, built on Box2D",
        "bench/support/bare_world.h": "the benchmarks' baseline is a bare Box2D world",
        "bench/engine/engine_bench.cpp": "measures the engine against the bare Box2D baseline",
        "bench/levels/levels_bench.cpp": "measures replays against the bare Box2D baseline",
        "bench/physics/physics_bench.cpp": "its anchor is Box2D as it comes, built from a level's scene file",
        "bench/endless/endless_bench.cpp": "its baseline is a bare Box2D course",
    },
    "SDL": {
        "src/engine/backends/window/": "the engine's window and input backend",
        "src/engine/backends/render/": "the engine's drawing backend",
        "src/engine/backends/sound/": "the engine's sound output backend",
        "src/engine/backends/offscreen/": "the engine's offscreen drawing backend",
        "src/engine/backends/haptics/": "the engine's haptics backend",
        "src/engine/backends/system_device.cpp": "the engine's device backend",
        "src/app/window_main.cpp": "SDL's entry point (SDL_main) where the platform needs one",
        "src/app/web_page.cpp": "the page hands a phone keyboard's text to SDL as text input",
        "tests/render/": "tests of the SDL backends drive them with SDL events and surfaces",
        "tests/controls/": "presses every control through the window's SDL input path",
        "bench/render/render_bench.cpp": "its baseline is a bare SDL frame",
    },
}

SCANNED = ["src", "server", "tools", "tests", "bench", "cli"]
SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}
# Where quoted includes are looked up, after the including file's own folder:
# each layer is included by its own prefix (docs/architecture.md).
INCLUDE_ROOTS = ["src", "src/game", "server", "tests", "bench", "tools", "."]
PREFIXES = {"engine/": "src/engine/core/", "backends/": "src/engine/backends/",
            "headless/": "src/engine/headless/"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def library_of(name):
    if name.startswith("box2d/"):
        return "Box2D"
    if name.startswith("SDL") or name.startswith("SDL2/"):
        return "SDL"
    return None


def allowed(rel, library):
    return any(rel == p or (p.endswith("/") and rel.startswith(p)) for p in ALLOWED[library])


class Tree:
    def __init__(self, root):
        self.root = pathlib.Path(root).resolve()
        self.includes = {}  # rel -> [(line, text, library or None, resolved rel or None)]
        self.reach = {}  # rel -> {library: (file rel, line, text)} reached through it

    def rel(self, path):
        return path.resolve().relative_to(self.root).as_posix()

    def resolve(self, including, name):
        candidates = [including.parent / name] + [self.root / r / name for r in INCLUDE_ROOTS]
        candidates += [self.root / folder / name[len(prefix):]
                       for prefix, folder in PREFIXES.items() if name.startswith(prefix)]
        for candidate in candidates:
            if candidate.is_file():
                try:
                    return self.rel(candidate)
                except ValueError:
                    return None
        return None

    def scan(self, rel):
        if rel in self.includes:
            return self.includes[rel]
        found = []
        path = self.root / rel
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            text = m.group(1) + m.group(2) + (">" if m.group(1) == "<" else '"')
            library = library_of(m.group(2))
            target = None if library or m.group(1) == "<" else self.resolve(path, m.group(2))
            found.append((number, text, library, target))
        self.includes[rel] = found
        return found

    def reached(self, rel):
        """Each library a file reaches, with the nearest place the include is written."""
        if rel not in self.reach:
            out, seen, queue = {}, {rel}, [rel]
            while queue:
                current = queue.pop(0)
                for number, text, library, target in self.scan(current):
                    if library:
                        out.setdefault(library, (current, number, text))
                    elif target and target not in seen:
                        seen.add(target)
                        queue.append(target)
            self.reach[rel] = out
        return self.reach[rel]

    def faults(self):
        files = sorted(
            self.rel(p)
            for top in SCANNED
            if (self.root / top).is_dir()
            for p in (self.root / top).rglob("*")
            if p.suffix in SUFFIXES and p.is_file()
        )
        out = []
        for rel in files:
            for number, text, library, target in self.scan(rel):
                if library and not allowed(rel, library):
                    out.append(f"{rel}:{number}: includes {text}; {library} is for the "
                               "engine's backends only, use the engine's own headers")
                elif target:
                    for lib, (where, line, header) in self.reached(target).items():
                        if not allowed(rel, lib):
                            out.append(f"{rel}:{number}: includes {text}, which reaches {header} "
                                       f"at {where}:{line}; {lib} is for the engine's backends "
                                       "only, use the engine's own headers")
        return out


def check(root):
    faults = Tree(root).faults()
    for f in faults:
        print(f)
    if faults:
        print(f"{len(faults)} include(s) of Box2D or SDL outside the engine's backends; "
              f"{pathlib.Path(__file__).name} allows them only in:")
        for library, places in ALLOWED.items():
            print(f"  {library}: {', '.join(places)}")
        return 1
    print("no Box2D or SDL include outside the engine's backends")
    return 0


def self_test():
    files = {
        "src/engine/core/physics.cpp": "#include <box2d/box2d.h>\n",
        "src/engine/core/physics.h": '#include "engine/math.h"\n',
        "src/engine/core/math.h": "#include <cmath>\n",
        "src/engine/backends/render/text.h": "#include <SDL.h>\n",
        "src/game/level/direct.cpp": '#include "engine/physics.h"\n\n#include <box2d/b2_body.h>\n',
        "src/game/level/through.cpp": '#include "backends/render/text.h"\n',
        "src/game/level/clean.cpp": '#include "engine/physics.h"\n',
        "tests/level/local.cpp": '#include "leaky.h"\n',
        "tests/level/leaky.h": "#include <SDL2/SDL_mixer.h>\n",
        "tools/cycle_a.h": '#include "cycle_b.h"\n',
        "tools/cycle_b.h": '#include "cycle_a.h"\n',
    }
    expected = [
        "src/game/level/direct.cpp:3: includes <box2d/b2_body.h>;",
        'src/game/level/through.cpp:1: includes "backends/render/text.h", which reaches <SDL.h> '
        "at src/engine/backends/render/text.h:1;",
        'tests/level/local.cpp:1: includes "leaky.h", which reaches <SDL2/SDL_mixer.h> '
        "at tests/level/leaky.h:1;",
        "tests/level/leaky.h:1: includes <SDL2/SDL_mixer.h>;",
    ]
    with tempfile.TemporaryDirectory() as tmp:
        for rel, text in files.items():
            path = pathlib.Path(tmp) / rel
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        faults = Tree(tmp).faults()
    wrong = len(faults) != len(expected) or any(
        not f.startswith(e) for f, e in zip(sorted(faults), sorted(expected)))
    if wrong:
        print("the check reported:\n  " + "\n  ".join(faults))
        print("expected faults starting with:\n  " + "\n  ".join(expected))
        return 1
    print("the check finds direct and indirect includes and passes clean files")
    return 0


if __name__ == "__main__":
    if sys.argv[1:] == ["--self-test"]:
        sys.exit(self_test())
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(check(sys.argv[1]))
