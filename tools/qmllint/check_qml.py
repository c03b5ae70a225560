#!/usr/bin/env python3
"""Runs qmllint over the QML modules of the layers and fails on any warning or note it prints.

Usage: python3 tools/qmllint/check_qml.py BUILD_DIR [--module TARGET ...] [--path PART ...]
  BUILD_DIR   a configured and built build folder
  --module    only these modules (their library targets: tolva_core, tolva_learning, …)
  --path      only report files whose path contains one of these parts (e.g. features/home)

Every message counts, the notes on unused imports included, except the few that Qt 6.4's own
tools get wrong about Qt's code (TOOL_DEFECTS below, each with its reason): they would fail any
project and say nothing about ours. The modules are read from tools/layers/layers.txt.
"""
import argparse
import json
import os
import re
import subprocess
import sys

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
    found = []
    with open(os.path.join(ROOT, "tools", "layers", "layers.txt"), encoding="utf-8") as f:
        for line in f:
            m = re.match(r"^\[[^\]]+\]\s+(\w+)\s+([\w.]+)\s*$", line)
            if m:
                found.append(m.group(1))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--module", action="append")
    parser.add_argument("--path", action="append")
    args = parser.parse_args()
    targets = args.module or modules()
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
                where = f"{path}:{w.get('line', 0)}:{w.get('column', 0)}"
                print(f"{where}: {w['type']}: {w['message']}")
                problems += 1
    if problems:
        print(f"{problems} qmllint message(s)")
        return 1
    print("qmllint: no message")
    return 0


if __name__ == "__main__":
    sys.exit(main())
