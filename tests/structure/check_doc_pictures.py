#!/usr/bin/env python3
"""Fails when a document links a picture that is not there, or a picture
under docs/ is one that no document shows or names.

A picture counts as shown when a Markdown link or image of a document points
at it (relative to the document's folder), and as named when a document
gives its path in backticks (relative to the document's folder or to the
source root). Only links are held to exist: a path in backticks may name
what a build writes. Links to other sites are not followed.

Usage: check_doc_pictures.py SOURCE_ROOT      check the tree
       check_doc_pictures.py --self-test      check the checker
"""
import pathlib
import re
import sys
import tempfile

PICTURES = {".png", ".jpg", ".jpeg", ".gif", ".svg", ".webp"}
# Folders of the source root that hold no documents of the project's own.
SKIPPED = re.compile(r"^(\.|build|Testing$|node_modules$)")
LINK = re.compile(r"\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
QUOTED = re.compile(r"`([^`\s]+)`")


def documents(root):
    for path in sorted(root.rglob("*.md")):
        rel = path.relative_to(root)
        if not any(SKIPPED.match(part) for part in rel.parts[:-1]):
            yield path


def is_picture(target):
    return pathlib.PurePosixPath(target).suffix.lower() in PICTURES


def faults(root):
    root = pathlib.Path(root).resolve()
    found = []
    referenced = set()
    for doc in documents(root):
        rel_doc = doc.relative_to(root).as_posix()
        for number, line in enumerate(doc.read_text(encoding="utf-8").splitlines(), 1):
            for target in LINK.findall(line):
                target = target.split("#", 1)[0]
                if "://" in target or not is_picture(target):
                    continue
                picture = (doc.parent / target).resolve()
                if picture.is_file():
                    referenced.add(picture)
                else:
                    found.append(f"{rel_doc}:{number}: links {target}, which is not there")
            for target in QUOTED.findall(line):
                if not is_picture(target):
                    continue
                for base in (doc.parent, root):
                    if (base / target).is_file():
                        referenced.add((base / target).resolve())
    docs = root / "docs"
    if docs.is_dir():
        for picture in sorted(docs.rglob("*")):
            if picture.is_file() and is_picture(picture.name) and picture.resolve() not in referenced:
                rel = picture.relative_to(root).as_posix()
                found.append(f"{rel}: no document shows or names it")
    return found


def check(root):
    found = faults(root)
    for fault in found:
        print(fault)
    if found:
        print("link each picture where a document describes it, or remove it")
        return 1
    return 0


# Each case: what it shows, the tree (path to text), the faults expected.
CASES = [
    ("a linked picture", {"README.md": "![Menu](docs/menu.png)\n", "docs/menu.png": ""}, []),
    ("a link to a picture that is not there", {"README.md": "a\n[gone](docs/gone.png)\n"},
     ["README.md:2: links docs/gone.png, which is not there"]),
    ("a picture no document names", {"README.md": "no pictures\n", "docs/a/orphan.png": ""},
     ["docs/a/orphan.png: no document shows or names it"]),
    ("named in backticks from the root or from the document's folder",
     {"docs/guide.md": "`docs/s/a.png` and `s/b.png`\n", "docs/s/a.png": "", "docs/s/b.png": ""},
     []),
    ("a title, a fragment, a link up a folder",
     {"docs/guide.md": "![Up](../docs/up.png \"a title\") ![Part](f.png#top)\n",
      "docs/up.png": "", "docs/f.png": ""}, []),
    ("other sites, anchors, pages and what a build writes are not checked",
     {"README.md": "[site](https://example.org/x.png) [here](#menu) [guide](docs/guide.md)\n"
                   "`icon-192.png`, `build/web/icon-512.png`\n",
      "docs/notes.txt": ""}, []),
    ("a build folder's documents name nothing",
     {"build/release/notes.md": "[built](../../docs/built.png)\n", "docs/built.png": ""},
     ["docs/built.png: no document shows or names it"]),
]


def self_test():
    wrong = []
    for name, files, expected in CASES:
        with tempfile.TemporaryDirectory() as tmp:
            for rel, text in files.items():
                path = pathlib.Path(tmp) / rel
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(text)
            got = faults(tmp)
        if sorted(got) != sorted(expected):
            wrong.append(f"{name}: got {got}, expected {expected}")
    for w in wrong:
        print(w)
    if wrong:
        return 1
    print("the check finds missing and unnamed pictures and passes linked and named ones")
    return 0


if __name__ == "__main__":
    if sys.argv[1:] == ["--self-test"]:
        sys.exit(self_test())
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(check(sys.argv[1]))
