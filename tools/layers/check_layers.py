#!/usr/bin/env python3
"""Checks that the folders of app/ use each other in the declared layer order.

Reads every `#include "..."` line of the C++ files under app/, makes the graph between folders
(each `features/<name>` a node, and core, design_system, l10n, navigation, shell, qml; the files
at the top of app/ are `main`), and compares it with tools/layers/layers.txt: a folder may include
only folders of the layers below its own. QML files import the whole module (`import Tolva`), so
they say nothing about folders and are not read.

Usage: python3 tools/layers/check_layers.py [--write-doc] [--list]
  --write-doc  writes the diagram into docs/architecture.md between its markers (without it, a
               diagram that differs from the graph of today is a failure)
  --list       prints every edge of the graph with its number of includes
Exits with status 1 and prints every offending file:line when an include breaks the order, when a
folder has no layer, when the graph has a cycle outside the allow-list, or when an allowed edge is
gone (then it must leave the allow-list).
"""
import re
import sys
from collections import defaultdict
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
APP = ROOT / "app"
LAYERS = Path(__file__).resolve().parent / "layers.txt"
DOC = ROOT / "docs/architecture.md"
BEGIN = "<!-- layers:begin (written by tools/layers/check_layers.py --write-doc) -->"
END = "<!-- layers:end -->"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(relative):
    parts = Path(relative).parts
    if len(parts) == 1:
        return "main"
    if parts[0] == "features" and len(parts) > 2:
        return "features/" + parts[1]
    return parts[0]


def read_layers():
    """The layers (lowest first, each a list of folders) and the allowed edges."""
    layers, allowed = [], {}
    for number, raw in enumerate(LAYERS.read_text(encoding="utf-8").splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        if line.startswith("allow "):
            match = re.fullmatch(r"allow\s+(\S+)\s*->\s*(\S+)", line)
            if not match:
                sys.exit(f"{LAYERS}:{number}: expected 'allow <from> -> <to>'")
            allowed[(match.group(1), match.group(2))] = number
        else:
            layers.append(line.split())
    return layers, allowed


def read_edges():
    """(from, to) -> [(file, line, included)] for every include between two folders."""
    edges = defaultdict(list)
    folders = set()
    for path in sorted(APP.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        relative = path.relative_to(APP).as_posix()
        source = folder_of(relative)
        folders.add(source)
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            included = match.group(1)
            if not (APP / included).is_file():
                continue  # a system header, a generated one, or one beside the file
            target = folder_of(included)
            if target != source:
                edges[(source, target)].append((f"app/{relative}", number, included))
    return edges, folders


def cycles(nodes, edges):
    """The strongly connected components of more than one folder (Tarjan)."""
    graph = defaultdict(list)
    for a, b in edges:
        graph[a].append(b)
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    sys.setrecursionlimit(10000)
    for v in sorted(nodes):
        if v not in index:
            visit(v)
    return found


def mermaid(layers, level, edges, allowed):
    """A bottom-up flowchart: one box per layer, the edges that no other path implies, and the
    allowed edges that still break the order drawn dotted."""
    ordered = {e for e in edges if level[e[1]] < level[e[0]]}
    reach = defaultdict(set)
    for a, b in ordered:
        reach[a].add(b)
    # Transitive reduction: drop a -> c when a reaches c through another folder.
    def reachable_from(start, skip_edge):
        seen, todo = set(), [n for n in reach[start] if (start, n) != skip_edge]
        while todo:
            n = todo.pop()
            if n in seen:
                continue
            seen.add(n)
            todo.extend(reach[n])
        return seen
    kept = sorted(e for e in ordered if e[1] not in reachable_from(e[0], e))
    ident = lambda name: name.replace("/", "_")
    lines = ["```mermaid", "flowchart BT"]
    for number, layer in enumerate(layers):
        lines.append(f'    subgraph L{number}["layer {number}"]')
        for name in layer:
            lines.append(f'        {ident(name)}["{name.removeprefix("features/")}"]')
        lines.append("    end")
    for a, b in kept:
        lines.append(f"    {ident(a)} --> {ident(b)}")
    for a, b in sorted(allowed):
        if (a, b) in edges:
            lines.append(f"    {ident(a)} -.-> {ident(b)}")
    lines.append("```")
    return "\n".join(lines)


def main(argv):
    layers, allowed = read_layers()
    edges, folders = read_edges()
    level = {}
    failures = []
    for number, layer in enumerate(layers):
        for name in layer:
            if name in level:
                failures.append(f"{LAYERS.name}: {name} stands in two layers")
            level[name] = number
    for name in sorted(folders - level.keys()):
        failures.append(f"{LAYERS.name}: app/{name} has no layer; place it in {LAYERS.name}")

    if "--list" in argv:
        for (a, b), where in sorted(edges.items()):
            print(f"{a} -> {b}  ({len(where)})")

    for (a, b), where in sorted(edges.items()):
        if a not in level or b not in level or level[b] < level[a]:
            continue
        if (a, b) in allowed:
            continue
        rule = "its own layer" if level[a] == level[b] else "a layer above"
        for file, line, included in where:
            failures.append(f'{file}:{line}: {a} includes "{included}" of {rule} ({b})')
    for (a, b), number in sorted(allowed.items(), key=lambda item: item[1]):
        if (a, b) not in edges:
            failures.append(f"{LAYERS.name}:{number}: {a} no longer includes {b}; remove it from the allow-list")
        elif a in level and b in level and level[b] < level[a]:
            failures.append(f"{LAYERS.name}:{number}: {a} -> {b} follows the order; remove it from the allow-list")
    for component in cycles(folders, [e for e in edges if e not in allowed]):
        failures.append("cycle between " + ", ".join(component))

    text = DOC.read_text(encoding="utf-8")
    if BEGIN not in text or END not in text:
        failures.append(f"{DOC.relative_to(ROOT)}: the diagram's markers are missing")
    else:
        head, rest = text.split(BEGIN, 1)
        shown, tail = rest.split(END, 1)
        diagram = mermaid(layers, level, edges, allowed)
        if "--write-doc" in argv:
            DOC.write_text(head + BEGIN + "\n" + diagram + "\n" + END + tail, encoding="utf-8")
        elif shown.strip() != diagram:
            failures.append(f"{DOC.relative_to(ROOT)}: the diagram is not the graph of today; "
                            "run tools/layers/check_layers.py --write-doc")

    for failure in failures:
        print(failure)
    if failures:
        print(f"{len(failures)} problem(s) with the layers of app/ (order in {LAYERS.relative_to(ROOT)})")
        return 1
    remaining = sum(1 for e in allowed if e in edges)
    print(f"layers of app/ in order; {remaining} allowed edge(s) still break it")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
