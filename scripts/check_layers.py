#!/usr/bin/env python3
"""Checks that every source file includes only its own folder or folders of
lower layers. Usage: check_layers.py [ROOT]   (exit 1 and a line per fault)."""
import os
import re
import sys

# Layers from the bottom; a folder may include its own files and those of
# folders with a lower rank, never a folder of its own rank or above.
RANKS = {
    "platform": 0, "common": 0,
    "libs/jpegstd": 1,
    "libs/sonvox": 2, "libs/mervo": 2, "libs/jalvo": 2, "libs/hexavo": 2,
    "app/clipfiles": 3, "app/cache": 3,
    "app/video": 4, "app/audio": 4,
    "app/render": 5, "app/still": 5, "app/info": 5, "app/walk": 5,
    "app/playback": 6, "app/export": 6, "app/activity": 6, "app/set": 6,
    "app/case": 6,
    "app/grid": 6.5,
    "app/ui": 7, "app/cli": 7,
    "tools": 8,
    "tests": 9,
    "bench": 10, "fuzz": 10,
}
SOURCE = re.compile(r"\.(h|hpp|cpp|cc|inl)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path):
    """The layer folder a repository path belongs to, or None."""
    best = None
    for key in RANKS:
        if path == key or path.startswith(key + "/"):
            if best is None or len(key) > len(best):
                best = key
    return best


def check(root):
    faults = []
    for top in sorted({k.split("/")[0] for k in RANKS}):
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames.sort()
            for name in sorted(filenames):
                if not SOURCE.search(name):
                    continue
                full = os.path.join(dirpath, name)
                rel = os.path.relpath(full, root)
                own = folder_of(rel)
                with open(full, encoding="utf-8", errors="replace") as f:
                    for lineno, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = folder_of(m.group(1))
                        if target is None or target == own:
                            continue
                        if RANKS[target] >= RANKS[own]:
                            faults.append(f"{rel}:{lineno}: {own} must not include {m.group(1)}")
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    faults = check(os.path.abspath(root))
    for f in faults:
        print(f)
    if faults:
        print(f"{len(faults)} include(s) reach a layer above their own", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
