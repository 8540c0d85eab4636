#!/usr/bin/env python3
"""Mutation campaign over the clip writer's clips: bit flips, byte runs,
truncations, duplicated ranges and huge length fields, each mutated clip
run through quorvex-cli info, verify, framemd5, audio and frames with a time
limit. A finding is a crash or sanitizer report (an exit status outside
0-3), a hang, --json output that is no JSON, or a file written outside the
command's output folder. Exits 1 on any finding and keeps its clip."""
import argparse
import json
import os
import random
import shutil
import struct
import subprocess
import sys

COMMANDS = [
    ("info", ["info", "{clip}", "--json"], True),
    ("verify", ["verify", "{clip}", "--json"], True),
    ("framemd5", ["framemd5", "{clip}"], False),
    ("audio", ["audio", "{clip}", "--out", "{out}/audio.wav"], False),
    ("frames", ["frames", "{clip}", "--out", "{out}/frames", "--every", "3"], False),
]


def mutate(data, rng):
    data = bytearray(data)
    kind = rng.choice(["flip", "run", "truncate", "duplicate", "length"])
    for _ in range(rng.randint(1, 4) if kind in ("flip", "length") else 1):
        n = len(data)
        if n < 8:
            break
        at = rng.randrange(n)
        if kind == "flip":
            data[at] ^= 1 << rng.randrange(8)
        elif kind == "run":
            length = min(rng.randint(1, 256), n - at)
            fill = rng.choice([0x00, 0xFF, rng.randrange(256)])
            data[at:at + length] = bytes([fill]) * length
        elif kind == "truncate":
            del data[at:]
        elif kind == "duplicate":
            length = min(rng.randint(8, 4096), n - at)
            where = rng.randrange(n)
            data[where:where] = data[at:at + length]
        else:
            at &= ~3
            if at + 4 <= n:
                value = rng.choice([0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0x00FFFFFF, n * 2])
                data[at:at + 4] = struct.pack(rng.choice(["<I", ">I"]), value & 0xFFFFFFFF)
    return bytes(data), kind


def listing(path):
    found = set()
    for root, dirs, files in os.walk(path):
        for name in dirs + files:
            found.add(os.path.relpath(os.path.join(root, name), path))
    return found


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--cli", required=True)
    p.add_argument("--clips", action="append", required=True, help="folder of clips (repeatable)")
    p.add_argument("--count", type=int, default=300)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--timeout", type=float, default=60)
    p.add_argument("--work", default="/tmp/quorvex-mutants")
    args = p.parse_args()

    clips = sorted(os.path.join(d, f) for d in args.clips for f in os.listdir(d)
                   if f.endswith((".exp", ".avi")))
    if not clips:
        print("mutate_clips: no clips", file=sys.stderr)
        return 2
    cli = os.path.abspath(args.cli)
    rng = random.Random(args.seed)
    shutil.rmtree(args.work, ignore_errors=True)
    findings = os.path.join(args.work, "findings")
    os.makedirs(findings)
    counts = {"runs": 0, "findings": 0, "timeouts": 0}
    for i in range(args.count):
        source = rng.choice(clips)
        with open(source, "rb") as f:
            data, kind = mutate(f.read(), rng)
        case = os.path.join(args.work, "case")
        shutil.rmtree(case, ignore_errors=True)
        os.makedirs(case)
        clip = os.path.join(case, "clip" + os.path.splitext(source)[1])
        with open(clip, "wb") as f:
            f.write(data)
        problems = []
        for name, template, is_json in COMMANDS:
            out = os.path.join(case, "out_" + name)
            os.makedirs(out)
            before = listing(case)
            argv = [cli] + [a.format(clip=clip, out=out) for a in template]
            counts["runs"] += 1
            try:
                r = subprocess.run(argv, cwd=case, capture_output=True, timeout=args.timeout)
            except subprocess.TimeoutExpired:
                counts["timeouts"] += 1
                problems.append(f"{name}: no end within {args.timeout:.0f} s")
                continue
            stderr = r.stderr.decode(errors="replace")
            if r.returncode not in (0, 1, 2, 3) or "ERROR: AddressSanitizer" in stderr or "runtime error:" in stderr:
                problems.append(f"{name}: exit {r.returncode}: {stderr[-2000:]}")
            if is_json and r.returncode in (0, 1) and r.stdout.strip():
                try:
                    json.loads(r.stdout)
                except ValueError as e:
                    problems.append(f"{name}: --json output is no JSON ({e})")
            stray = {p for p in listing(case) - before if not p.startswith("out_" + name)}
            if stray:
                problems.append(f"{name}: wrote outside its output folder: {sorted(stray)}")
        if problems:
            counts["findings"] += 1
            keep = os.path.join(findings, f"mutant_{i:05d}_{kind}" + os.path.splitext(source)[1])
            shutil.copy(clip, keep)
            print(f"{keep} (from {os.path.basename(source)}):", file=sys.stderr)
            for line in problems:
                print("  " + line, file=sys.stderr)
    shutil.rmtree(os.path.join(args.work, "case"), ignore_errors=True)
    print(f"{args.count} mutated clips, {counts['runs']} commands, {counts['findings']} findings, "
          f"{counts['timeouts']} hangs")
    return 1 if counts["findings"] else 0


if __name__ == "__main__":
    sys.exit(main())
