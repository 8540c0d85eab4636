#!/usr/bin/env python3
"""Builds small trees and checks that check_layers.py passes and refuses them
as it should. Usage: upward_include_test.py PATH/TO/check_layers.py"""
import os
import subprocess
import sys
import tempfile

CASES = [
    # (file, include, expected exit code)
    ("app/video/a.h", "app/clipfiles/b.h", 0),   # down one layer
    ("app/video/h264/a.h", "app/video/kernels/b.h", 0),  # own folder
    ("app/clipfiles/a.cpp", "app/playback/b.h", 1),  # up
    ("libs/mervo/a.h", "app/video/b.h", 1),
    ("app/video/a.h", "app/audio/b.h", 1),       # same layer, other folder
    ("platform/a.h", "common/b.h", 1),
    ("tests/x/a.cpp", "app/ui/b.h", 0),
    ("app/cli/a.cpp", "tools/clipwriter/b.h", 1),
]


def main():
    script = sys.argv[1]
    failed = 0
    for path, include, expected in CASES:
        with tempfile.TemporaryDirectory() as root:
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full))
            with open(full, "w") as f:
                f.write(f'#include <vector>\n#include "{include}"\n')
            got = subprocess.run([sys.executable, script, root], capture_output=True).returncode
            if got != expected:
                print(f"{path} including {include}: exit {got}, expected {expected}")
                failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
