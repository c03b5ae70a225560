#!/usr/bin/env python3
"""Runs qmllint over the QML modules of the layers and fails on any warning or note it prints.

Usage: python3 tools/qmllint/check_qml.py BUILD_DIR [--module TARGET ...] [--path PART ...]
                                            [--all] [--write-known]
  BUILD_DIR      a configured and built build folder
  --module       only these modules (their library targets: tolva_core, tolva_data, …)
  --path         only report files whose path contains one of these parts (e.g. features/home_screens)
  --all          print every message, the known ones too
  --write-known  write what qmllint prints today into tools/qmllint/known.txt

Every message counts, the notes on unused imports included, except the few that Qt 6.4's own
tools get wrong about Qt's code (TOOL_DEFECTS below, each with its reason): they would fail any
project and say nothing about ours. The messages still left in our files are listed, counted per
file and message, in tools/qmllint/known.txt: a debt to pay back, not a permission. The check
fails on a message that is not there, and on a line that counts more than qmllint prints (lower
it). The modules are read from tools/layers/layers.txt.
"""
import argparse
import json
import os
import re
import subprocess
import sys
from collections import Counter

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# (pattern of the message, why it is not ours)
TOOL_DEFECTS = [
    (r'^Property "callLater" is a QJSValue property\.',
     "qmllint 6.4 declares Qt.callLater as a value, not as the method it is"),
    (r'^Warnings occurred while importing module "QtWebEngine":',
     "the web engine's module imports QtWebChannel, whose installed type file is inconsistent"),
    (r'^/usr/lib/[^ ]*/qt6/qml/QtWebChannel/plugins\.qmltypes:\d+:\d+: Meta object revision',
     "the same inconsistency, in the installed QtWebChannel type file"),
]


def modules():
    """The QML modules of layers.txt that have QML files: a group without any (the data group)
    gets no lint target."""
    found = []
    folders = {}
    target = None
    with open(os.path.join(ROOT, "tools", "layers", "layers.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            m = re.match(r"^\[[^\]]+\]\s+(\w+)\s+([\w.]+)\s*$", line)
            if m:
                target = m.group(1)
                found.append(target)
                folders[target] = []
            elif target and line and not line.startswith(("#", "allow ")):
                folders[target].append(line)

    def has_qml(folder):
        base = os.path.join(ROOT, "app") if folder == "main" else os.path.join(ROOT, "app", folder)
        if folder == "main":
            return any(name.endswith(".qml") for name in os.listdir(base))
        return any(name.endswith(".qml") for _, _, names in os.walk(base) for name in names)

    return [t for t in found if any(has_qml(folder) for folder in folders[t])]


KNOWN = os.path.join(ROOT, "tools", "qmllint", "known.txt")
KNOWN_LINE = re.compile(r"^(\d+)\s+(\S+?):\s+(.+)$")


def read_known():
    known = Counter()
    if not os.path.exists(KNOWN):
        return known
    with open(KNOWN, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            m = KNOWN_LINE.match(line)
            if not m:
                sys.exit(f"{KNOWN}:{number}: expected '<count> <file>: <message>'")
            known[(m.group(2), m.group(3))] = int(m.group(1))
    return known


def write_known(found):
    with open(KNOWN, encoding="utf-8") as f:
        header = [line for line in f.read().splitlines() if line.startswith("#")]
    lines = [f"{count} {path}: {message}" for (path, message), count in sorted(found.items())]
    with open(KNOWN, "w", encoding="utf-8") as f:
        f.write("\n".join(header + [""] + lines) + "\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--module", action="append")
    parser.add_argument("--path", action="append")
    parser.add_argument("--all", action="store_true")
    parser.add_argument("--write-known", action="store_true")
    args = parser.parse_args()
    targets = args.module or modules()
    whole = not args.module and not args.path
    known = read_known()
    found = Counter()
    problems = 0
    for target in targets:
        report = os.path.join(args.build, f"{target}_qmllint.json")
        if os.path.exists(report):
            os.remove(report)
        # qmllint's own status is not ours to read: the report is (it fails on notes too).
        subprocess.run(["cmake", "--build", args.build, "--target", f"{target}_qmllint_json"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not os.path.exists(report):
            print(f"{target}: qmllint wrote no report", file=sys.stderr)
            problems += 1
            continue
        with open(report, encoding="utf-8") as f:
            files = json.load(f)["files"]
        for entry in files:
            path = os.path.relpath(entry["filename"], ROOT)
            if args.path and not any(part in path for part in args.path):
                continue
            if not entry.get("success", True) and not entry["warnings"]:
                print(f"{path}: qmllint could not read it")
                problems += 1
            for w in entry["warnings"]:
                if any(re.search(pattern, w["message"]) for pattern, _ in TOOL_DEFECTS):
                    continue
                key = (path, w["message"])
                found[key] += 1
                if found[key] > known[key] or args.all:
                    where = f"{path}:{w.get('line', 0)}:{w.get('column', 0)}"
                    print(f"{where}: {w['type']}: {w['message']}")
                if found[key] > known[key]:
                    problems += 1
    if args.write_known:
        write_known(found)
        print(f"{sum(found.values())} message(s) written to {os.path.relpath(KNOWN, ROOT)}")
        return 0
    if whole:
        for (path, message), count in sorted(known.items()):
            if found[(path, message)] < count:
                print(f"{os.path.relpath(KNOWN, ROOT)}: {path}: {message!r} is counted {count} times, "
                      f"qmllint prints it {found[(path, message)]}: lower the count")
                problems += 1
    left = sum(min(found[k], known[k]) for k in found)
    if left:
        print(f"{left} known message(s) left in tools/qmllint/known.txt")
    if problems:
        print(f"{problems} qmllint message(s)")
        return 1
    print("qmllint: no message")
    return 0


if __name__ == "__main__":
    sys.exit(main())
