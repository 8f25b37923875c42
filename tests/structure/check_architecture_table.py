#!/usr/bin/env python3
"""Fails when docs/architecture.md's table and the build disagree.

For every row of the table whose target the build has: the folder and the
include prefix are the target's include root, the targets of ours it links
are the ones the row names in backticks, and the include roots it compiles
with are its own and those of everything it links, through and through, as
the table says. Every target with an include root must have a row; a row
whose target the build lacks must be the browser's.

The build's side comes from tests/structure/CMakeLists.txt, one line each:
  target NAME / links A|B|... / includes DIR|DIR|...   (a target's own)
  root TARGET|PREFIX|FOLDER                           (an include root)

Usage: check_architecture_table.py DOC TARGETS SOURCE_ROOT INCLUDE_ROOT
       check_architecture_table.py --self-test
"""
import pathlib
import re
import sys
import tempfile

TICKED = re.compile(r"`([^`]+)`")
OURS = re.compile(r"^orbit(_|hop)")


def read_table(text):
    """Rows of the table under '## The order': target -> row."""
    rows = {}
    for line in text.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 5 or not line.lstrip().startswith("|"):
            continue
        folder, target, include_as, links = cells[1:]
        names = TICKED.findall(target)
        if len(names) != 1 or not OURS.match(names[0]):
            continue
        prefix = TICKED.findall(include_as)
        rows[names[0]] = {
            "folder": (TICKED.findall(folder) or [""])[0].rstrip("/"),
            "prefix": prefix[0].split("/")[0] if prefix else None,
            "links": {n for n in TICKED.findall(links) if OURS.match(n)},
            "browser": "browser" in target,
        }
    return rows


def read_build(text):
    targets, roots, current = {}, {}, None
    for line in text.splitlines():
        kind, _, rest = line.partition(" ")
        values = [v for v in rest.split("|") if v] if kind != "target" else []
        if kind == "target":
            current = targets.setdefault(rest, {"links": set(), "includes": set()})
        elif kind == "links":
            current["links"] = {v for v in values if OURS.match(v)}
        elif kind == "includes":
            current["includes"] = set(values)
        elif kind == "root":
            target, prefix, folder = rest.split("|")
            roots[target] = (prefix, folder)
    return targets, roots


def closure(rows, name, seen=None):
    seen = set() if seen is None else seen
    for link in rows.get(name, {}).get("links", ()):
        if link not in seen:
            seen.add(link)
            closure(rows, link, seen)
    return seen


def faults(doc, build, source_root, include_root):
    rows = read_table(doc)
    targets, roots = read_build(build)
    source_root = pathlib.Path(source_root).resolve()
    include_root = pathlib.Path(include_root).absolute()
    out = []
    for target in sorted(roots):
        if target not in rows:
            out.append(f"{target} has an include root but no row in the table")
    for name, row in sorted(rows.items()):
        if name not in targets:
            if not row["browser"]:
                out.append(f"{name}: in the table, not in the build")
            continue
        built = targets[name]
        if name in roots:
            prefix, folder = roots[name]
            try:
                folder = pathlib.Path(folder).resolve().relative_to(source_root).as_posix()
            except ValueError:
                pass
            if (prefix, folder) != (row["prefix"], row["folder"]):
                out.append(f"{name}: the table says {row['folder']}/ as {row['prefix']}/..., "
                           f"the build has {folder}/ as {prefix}/...")
        elif row["prefix"]:
            out.append(f"{name}: the table gives it {row['prefix']}/..., the build no include root")
        if built["links"] != row["links"]:
            out.append(f"{name}: links {', '.join(sorted(built['links'])) or 'nothing of ours'}; "
                       f"the table says {', '.join(sorted(row['links'])) or 'nothing of ours'}")
        expected = {t for t in closure(rows, name) | {name} if t in roots}
        seen = {p.name for p in map(pathlib.Path, built["includes"])
                if p.parent == include_root and p.name in roots}
        if seen != expected:
            extra, missing = sorted(seen - expected), sorted(expected - seen)
            out.append(f"{name}: sees the include roots of " + ", ".join(extra or ["-"]) +
                       " beyond the table, and misses " + ", ".join(missing or ["-"]))
    return out


def check(doc, build, source_root, include_root):
    found = faults(pathlib.Path(doc).read_text(), pathlib.Path(build).read_text(), source_root,
                   include_root)
    for f in found:
        print(f)
    if found:
        print(f"{len(found)} disagreement(s) between {doc}'s table and the build")
        return 1
    print("the table of docs/architecture.md is the build's")
    return 0


def self_test():
    doc = """
| # | Folder | Target | Include as | Links |
|---|---|---|---|---|
| 1 | `src/core/` | `orbit_core` | `engine/...` | Box2D |
| 2 | `src/mid/` | `orbit_mid` | `mid/...` | `orbit_core` |
| 3 | `src/top/` | `orbit_top` | `top/...` | `orbit_mid` |
| 4 | `src/app/` | `orbithop` (program) | - | `orbit_top`; SDL2 |
| 4 | `src/app/` | `orbithop-web` (browser program) | `app/...` | `orbit_top` |
"""
    good = {
        "orbit_core": ("", ["core"]),
        "orbit_mid": ("orbit_core", ["mid", "core"]),
        "orbit_top": ("orbit_mid", ["top", "mid", "core"]),
        "orbithop": ("orbit_top|SDL2::SDL2", ["top", "mid", "core"]),
    }
    folders = {"orbit_core": ("engine", "src/core"), "orbit_mid": ("mid", "src/mid"),
               "orbit_top": ("top", "src/top")}
    cases = [
        ("the build as the table says", {}, {}, []),
        ("a link the table does not name", {"orbit_top": ("orbit_mid|orbit_core", None)}, {},
         ["orbit_top: links orbit_core, orbit_mid; the table says orbit_mid"]),
        ("a root seen beyond the links", {"orbit_mid": (None, ["mid", "core", "top"])}, {},
         ["orbit_mid: sees the include roots of orbit_top beyond the table, and misses -"]),
        ("a root missing", {"orbithop": (None, ["top", "mid"])}, {},
         ["orbithop: sees the include roots of - beyond the table, and misses orbit_core"]),
        ("another prefix", {}, {"orbit_mid": ("middle", "src/mid")},
         ["orbit_mid: the table says src/mid/ as mid/..., the build has src/mid/ as middle/..."]),
        ("a layer with no row", {"orbit_new": ("orbit_core", ["new", "core"])},
         {"orbit_new": ("new", "src/new")},
         ["orbit_new has an include root but no row in the table"]),
    ]
    wrong = []
    with tempfile.TemporaryDirectory() as tmp:
        include = pathlib.Path(tmp) / "build" / "include"
        for name, changed, changed_roots, expected in cases:
            built = dict(good)
            for target, (links, incs) in changed.items():
                old = built.get(target, ("", []))
                built[target] = (old[0] if links is None else links, old[1] if incs is None else incs)
            all_roots = dict(folders, **changed_roots)
            lines = []
            for target, (links, incs) in built.items():
                lines += [f"target {target}", f"links {links}", "includes " + "|".join(
                    str(include / ("orbit_" + i)) for i in incs)]
            lines += [f"root {t}|{p}|{tmp}/{f}" for t, (p, f) in all_roots.items()]
            got = faults(doc, "\n".join(lines), tmp, include)
            if got != expected:
                wrong.append(f"{name}: got {got}, expected {expected}")
    for w in wrong:
        print(w)
    if wrong:
        return 1
    print("the check finds wrong links, roots, prefixes and missing rows, and passes a true table")
    return 0


if __name__ == "__main__":
    if sys.argv[1:] == ["--self-test"]:
        sys.exit(self_test())
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    sys.exit(check(*sys.argv[1:]))
