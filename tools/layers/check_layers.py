#!/usr/bin/env python3
"""Checks that the source folders use each other in the declared layer order.

Reads the application (app/), the share program (share_extension/), the hand-off library (libs/) and
the trial services (tools/local_services/), makes the graph between their folders (each
`features/<name>` a node, and core, design_system, l10n, navigation, shell, qml; the files at
the top of app/ are `main`; folders outside app/ are named from the project's root), and compares
it with tools/layers/layers.txt: a folder may use only folders of the layers below its own. The
layers stand in groups, each a static library and a QML module (`[name] library module`).

A folder uses another when one of its files
  - includes a header of it, in any form: `"…"`, `<…>`, relative (`../`), from a .h, .hpp, .cpp,
    .mm (or any other C or C++ file); an include resolves beside the file, then in the include
    folders of the targets (app/, share_extension/, libs/, tools/);
  - uses one of its QML types in QML or JavaScript: a component by its file name (`Foo.qml` is
    `Foo`), a C++ type by the name it declares (QML_ELEMENT, QML_NAMED_ELEMENT) or is registered
    under by hand (qmlRegister…Type, …SingletonInstance, …MetaObject), singletons included; or
    imports its folder;
  - loads one of its QML files by address, from QML or C++: `qrc:/Tolva/<module>/<path under
    app/>.qml`, <module> the module's name after `Tolva.` with dots as slashes (nothing for the
    module `Tolva`);
  - declares what the other defines: a variable (a provider) declared `extern` in its header and
    defined in the other's .cpp, or a free function declared in its header and defined in a
    .cpp of the other that includes that header; the declaring folder then depends on the
    defining one, only behind the linker.

Beside the graph, a QML or JavaScript file may import (`import Tolva.X`, `.import`) only its own
group's module or a lower one (or the module of a folder the allow-list lets it use), never a
`Tolva…` module that no group declares; and an address must name a QML file that exists, under
the module of that file's folder (any other address loads nothing at run time).

Usage: python3 tools/layers/check_layers.py [--write-doc] [--list] [--root DIR] [--no-doc]
  --write-doc  writes the layers and the diagram into docs/architecture.md between its markers
               (without it, a text that differs from the graph of today is a failure)
  --list       prints every edge of the graph with its number of uses
  --root DIR   checks the tree at DIR (its tools/layers/layers.txt), for the self-tests
  --no-doc     leaves docs/architecture.md out
Exits with status 1 and prints every offending file:line when a use breaks the order, when an
import or an address breaks the rules above, when a folder has no layer, when a folder or file
of the core is named after a folder of app/features (the core holds no feature), when a string of
the ground names a table that a folder above it creates (the ground holds no table of the
course: `FROM card`, `INTO card_stat`...), when the graph
has a cycle outside the allow-list, or when an allowed edge is gone (then it must leave the
allow-list).
A layers.txt that cannot be read (a group line without its library and module) stops it at once.
"""
import bisect
import os
import re
import sys
from collections import defaultdict, namedtuple

BEGIN = "<!-- layers:begin (written by tools/layers/check_layers.py --write-doc) -->"
END = "<!-- layers:end -->"
# What is read, and where an include is looked for (the targets' include folders).
SOURCE_DIRS = ("app", "libs", "share_extension", "tools/local_services")
INCLUDE_DIRS = ("app", "libs", "share_extension", "tools")
HEADERS = (".h", ".hh", ".hpp", ".hxx", ".inl")
CXX = {*HEADERS, ".c", ".cc", ".cpp", ".cxx", ".m", ".mm"}
QML = {".qml", ".js", ".mjs"}
QRC_PREFIX = "qrc:/Tolva/"
# The course's tables are those that a folder above the ground creates; a statement of the ground
# that names one (in a string, where SQL stands) uses the course's data from below it.
TABLE_MADE = re.compile(r'CREATE\s+(?:VIRTUAL\s+)?(?:TABLE|VIEW)\s+(?:IF\s+NOT\s+EXISTS\s+)?"?(\w+)', re.I)
TABLE_INFO = re.compile(r'TableInfo(?:\s+\w+)?\s*\(\s*QStringLiteral\(\s*"(\w+)"')
# C++ comments, strings and characters: the strings are where statements stand.
CXX_LEXEMES = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
TABLE_USE = r'\b(?:FROM|INTO|UPDATE|JOIN|TABLE|EXISTS|ON|INDEXED\s+BY)\s+\\?"?({names})\b'
# The group whose feature folders are screens (`features/<name>_screens`).
SCREENS_GROUP = "Screens"
# A group of layers: its name, the static library and the QML module its folders of app/ build.
Group = namedtuple("Group", "name library module layers")
GROUP = re.compile(r"\[([^\]]+)\]\s+([a-z_]+)\s+(Tolva(?:\.[A-Za-z]+)*)")

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^">\n]+)[">]', re.M)
QRC_QML = re.compile(re.escape(QRC_PREFIX) + r'([\w/.-]+\.qml)\b')
# Registrations by hand: the type (template argument or meta-object) and the QML name.
REGISTER = re.compile(
    r'\bqmlRegister(?:Uncreatable|Singleton|Anonymous)?(?:Type|Instance|MetaObject)\s*'
    r'(?:<\s*([\w:]+)\s*>)?\s*\(\s*(?:&?([\w:]+)::staticMetaObject\s*,)?[^;]*?"([A-Z]\w*)"\s*'
    r'(?:,\s*&?\s*(?:new\s+)?([\w:]+))?', re.S)
ELEMENT = re.compile(r'\bQML_(?:NAMED_)?ELEMENT\b(?:\s*\(\s*(\w+)\s*\))?')
CLASS = re.compile(r'^[ \t]*(?:class|struct|namespace)\s+(?:[A-Z_]+_EXPORT\s+)?(?:\w+::)*(\w+)\s*(?:final\s*)?[:{]', re.M)
# At a line's start or after a brace or a semicolon: `namespace tolva { extern … p; }` on one line.
EXTERN = re.compile(r'(?:^|(?<=[{};]))[ \t]*extern\s+(?!"C")[^;{}]*?&?\b(\w+)\s*(?:\[[^\]]*\]\s*)*;', re.M)
# Free functions, declared and defined at the left margin (members are indented in their class,
# and a member's definition names its class).
FUNCTION_START = r'^(?!(?:static|inline|return|using|typedef|friend|template|namespace|class|struct|enum)\b)' \
    r'[A-Za-z_][^;{}()=#\n]*?[\s*&]([a-z]\w*)\s*\([^;{}]*\)[^;{}()]*'
FUNCTION_DECLARATION = re.compile(FUNCTION_START + ';', re.M)
FUNCTION_DEFINITION = re.compile(FUNCTION_START + r'\{', re.M)
KEYWORDS = r'(?:return|co_return|co_yield|co_await|throw|delete|new|case|else|goto|extern|using|typedef)'
# QML and JavaScript: comments, and the strings (read for addresses, then blanked).
QML_LEXEMES = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|`(?:\\.|[^`\\])*`', re.S)
QML_IMPORT = re.compile(r'^[ \t]*import[ \t]+"([^"]+)"', re.M)
# A module import, `.import` in JavaScript; every `Tolva…` name is one of ours.
MODULE_IMPORT = re.compile(r'^[ \t]*\.?import[ \t]+(Tolva[\w.]*)', re.M)
TYPE_NAME = re.compile(r'(?<![\w.$])[A-Z]\w*')


def folder_of(relative):
    """The node of a file, its path relative to the root."""
    parts = relative.split("/")
    if parts[0] == "app":
        if len(parts) == 2:
            return "main"
        if parts[1] == "features" and len(parts) > 3:
            return "features/" + parts[2]
        return parts[1]
    if parts[0] == "tools":
        return "/".join(parts[:2])
    return "/".join(parts[:-1])


class Lines:
    """Line numbers of offsets in a text."""

    def __init__(self, text):
        self.starts = [0] + [m.end() for m in re.finditer("\n", text)]

    def of(self, offset):
        return bisect.bisect_right(self.starts, offset)


def module_dir(module):
    """Where a module's files stand under qrc:/Tolva/: `Tolva.A.B` at A/B, `Tolva` at the top."""
    return module[len("Tolva."):].replace(".", "/")


def read_layers(path):
    """The groups (Group: name, library, module, [layers]), each layer a list of folders, lowest
    first, and the allowed edges with their line."""
    groups, allowed = [], {}
    with open(path, encoding="utf-8") as f:
        text = f.read()
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        if line.startswith("allow "):
            match = re.fullmatch(r"allow\s+(\S+)\s*->\s*(\S+)", line)
            if not match:
                sys.exit(f"{path}:{number}: expected 'allow <from> -> <to>'")
            allowed[(match.group(1), match.group(2))] = number
        elif line.startswith("["):
            match = GROUP.fullmatch(line)
            if not match:
                sys.exit(f"{path}:{number}: expected '[name] library module', the module Tolva or Tolva.<Name>")
            name, library, module = match.groups()
            for other in groups:
                if library == other.library or module == other.module:
                    sys.exit(f"{path}:{number}: {other.name} builds {other.library} and {other.module} already")
            groups.append(Group(name.strip(), library, module, []))
        elif not groups:
            sys.exit(f"{path}:{number}: {line} stands before the first group")
        else:
            groups[-1].layers.append(line.split())
    return groups, allowed


class Graph:
    def __init__(self, root, groups):
        self.root = root
        self.files = {}  # relative path -> text
        self.edges = defaultdict(list)  # (from, to) -> [(file, line, what)]
        self.folders = set()
        self.imports = []  # (file, line, module)
        self.problems = []  # (file, line, what): addresses that load nothing
        self.module_of = {f: g.module for g in groups for layer in g.layers for f in layer}
        # The longest module folder first: `Core/...` is Tolva.Core's, not a folder of Tolva's.
        self.module_dirs = sorted(((module_dir(g.module), g.module) for g in groups), key=lambda d: -len(d[0]))

    def add(self, source_file, line, target_file, what):
        a, b = folder_of(source_file), folder_of(target_file)
        if a != b:
            self.edges[(a, b)].append((source_file, line, what))

    def read(self):
        for top in SOURCE_DIRS:
            base = os.path.join(self.root, top)
            for folder, dirs, names in os.walk(base):
                dirs.sort()
                for name in sorted(names):
                    suffix = os.path.splitext(name)[1]
                    if suffix in CXX or suffix in QML:
                        path = os.path.join(folder, name)
                        relative = os.path.relpath(path, self.root).replace(os.sep, "/")
                        with open(path, encoding="utf-8", errors="replace") as f:
                            self.files[relative] = f.read()
                        self.folders.add(folder_of(relative))
        cxx = {r: t for r, t in self.files.items() if os.path.splitext(r)[1] in CXX}
        qml = {r: t for r, t in self.files.items() if os.path.splitext(r)[1] in QML}
        for relative, text in cxx.items():
            self.read_cxx(relative, text)
        types = self.qml_types(cxx, qml)
        for relative, text in qml.items():
            self.read_qml(relative, text, types)
        self.read_definitions(cxx)

    def resolve(self, relative, included, quoted):
        places = [os.path.dirname(relative)] if quoted else []
        for place in places + list(INCLUDE_DIRS):
            candidate = os.path.normpath(os.path.join(place, included)).replace(os.sep, "/")
            if candidate in self.files:
                return candidate
        return None  # a system header or a generated one

    def read_cxx(self, relative, text):
        lines = Lines(text)
        for m in INCLUDE.finditer(text):
            opening, included = m.groups()
            target = self.resolve(relative, included, opening == '"')
            if target:
                closing = '"' if opening == '"' else ">"
                self.add(relative, lines.of(m.start()), target, f"includes {opening}{included}{closing}")
        self.read_addresses(relative, text, lines)

    def read_addresses(self, relative, text, lines):
        """`qrc:/Tolva/<module folder>/<path under app/>`: the file must exist, and stand in the
        module the address names (a load of any other address finds nothing at run time)."""
        for m in QRC_QML.finditer(text):
            address, line = QRC_PREFIX + m.group(1), lines.of(m.start())
            module, under = self.split_address(m.group(1))
            target = "app/" + under
            if target not in self.files:
                self.problems.append((relative, line, f"loads {address}, a file that does not exist ({target})"))
                continue
            self.add(relative, line, target, f"loads {address}")
            home = self.module_of.get(folder_of(target))
            if home and home != module:
                right = "/".join(p for p in (module_dir(home), under) if p)
                self.problems.append((relative, line, f"loads {address}, but {folder_of(target)} is in "
                                                      f"{home}: {QRC_PREFIX}{right}"))

    def split_address(self, path):
        """The module that an address's path under qrc:/Tolva/ names, and its path under app/."""
        for folder, module in self.module_dirs:
            if not folder:
                return module, path
            if path.startswith(folder + "/"):
                return module, path[len(folder) + 1:]
        return None, path

    def qml_types(self, cxx, qml):
        """QML name -> the file that defines it."""
        classes = defaultdict(list)
        for relative, text in cxx.items():
            for m in CLASS.finditer(text):
                classes[m.group(1)].append(relative)
        types = {}
        for relative in qml:
            name = os.path.splitext(os.path.basename(relative))[0]
            if relative.endswith(".qml") and name[:1].isupper():
                types.setdefault(name, relative)
        for relative, text in cxx.items():
            if "qmlRegister" in text:
                for m in REGISTER.finditer(text):
                    made = m.group(1) or m.group(2) or m.group(4) or ""
                    # The class of `tolva::Type`, `&Type::instance()`, `new Type(`, or of a
                    # variable made above (`auto *x = new Type(`).
                    names = made.split("::")
                    cls = next((n for n in reversed(names) if n[:1].isupper()), names[-1])
                    if cls[:1].islower():
                        made = re.search(r'\b' + cls + r'\s*=\s*new\s+([\w:]+)', text)
                        cls = made.group(1).split("::")[-1] if made else ""
                    home = self.home_of(cls, classes, relative, text)
                    types.setdefault(m.group(3), home or relative)
            if "QML_" in text:
                for m in ELEMENT.finditer(text):
                    owner = list(CLASS.finditer(text, 0, m.start()))
                    name = m.group(1) or (owner[-1].group(1) if owner else None)
                    if name:
                        types.setdefault(name, relative)
        return types

    def home_of(self, cls, classes, relative, text):
        """The header that defines a class, preferring one the registering file includes."""
        found = classes.get(cls, [])
        if len(found) > 1:
            included = {self.resolve(relative, m.group(2), m.group(1) == '"') for m in INCLUDE.finditer(text)}
            found = [f for f in found if f in included] or found
        return found[0] if found else None

    def read_qml(self, relative, text, types):
        lines = Lines(text)
        here = os.path.dirname(relative)
        for m in QML_IMPORT.finditer(text):
            target = os.path.normpath(os.path.join(here, m.group(1))).replace(os.sep, "/")
            if target in self.files or any(f.startswith(target + "/") for f in self.files):
                self.add(relative, lines.of(m.start()), target + "/x", f'imports "{m.group(1)}"')

        def blank(m):
            token = m.group(0)
            if token[0] in "\"'`":
                self.read_addresses(relative, token, _Offset(lines, m.start()))
            return re.sub(r"[^\n]", " ", token)

        code = QML_LEXEMES.sub(blank, text)
        for m in MODULE_IMPORT.finditer(code):
            self.imports.append((relative, lines.of(m.start()), m.group(1)))
        seen = set()
        for m in TYPE_NAME.finditer(code):
            name = m.group(0)
            if name in seen or name not in types:
                continue
            seen.add(name)
            self.add(relative, lines.of(m.start()), types[name], f"uses {name} ({types[name]})")

    def read_definitions(self, cxx):
        """A variable (a provider) declared `extern` in one folder's header and defined in another
        folder's .cpp, or a free function declared in a header that another folder's .cpp
        includes and defines: the declaring folder uses the defining one."""
        variables = defaultdict(list)  # name -> [(header, line)]
        functions = defaultdict(list)
        for relative, text in cxx.items():
            if relative.endswith(HEADERS):
                lines = Lines(text)
                if "extern" in text:
                    for m in EXTERN.finditer(text):
                        variables[m.group(1)].append((relative, lines.of(m.start())))
                for m in FUNCTION_DECLARATION.finditer(text):
                    functions[m.group(1)].append((relative, lines.of(m.start())))
        # Where a declaration may stand: at a line's start, or after a brace or a semicolon.
        definition = re.compile(
            r'(?:^|(?<=[{};]))[ \t]*(?:(?:const|constexpr|inline|static)\s+)*(?!' + KEYWORDS + r'\b)[A-Za-z_][\w:]*'
            r'(?:\s*<[^;]*?>)?[\s*&]+(?:\w+::)*(' + "|".join(sorted(variables)) + r')\s*(?:\[[^\]]*\]\s*)*[({=]',
            re.M) if variables else None
        for relative, text in cxx.items():
            if relative.endswith(HEADERS):
                continue
            lines = Lines(text)
            for m in definition.finditer(text) if definition else ():
                place = f"{relative}:{lines.of(m.start(1))}"
                for header, line in variables[m.group(1)]:
                    self.add(header, line, relative, f"declares {m.group(1)}, defined in {place}")
            included = None
            for m in FUNCTION_DEFINITION.finditer(text):
                if m.group(1) not in functions:
                    continue
                if included is None:
                    included = {self.resolve(relative, i.group(2), i.group(1) == '"') for i in INCLUDE.finditer(text)}
                place = f"{relative}:{lines.of(m.start(1))}"
                for header, line in functions[m.group(1)]:
                    if header in included:
                        self.add(header, line, relative, f"declares {m.group(1)}(), defined in {place}")


class _Offset:
    """Line numbers of a string found at `start` of its file."""

    def __init__(self, lines, start):
        self.lines, self.start = lines, start

    def of(self, offset):
        return self.lines.of(self.start + offset)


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


def label(name):
    return name.rsplit("/", 1)[-1]


def document(groups, level, edges, allowed):
    """The layers in words (a table) and a bottom-up flowchart: one box per layer of folders, the
    edges that no other path implies, and the allowed edges that still break the order dotted."""
    ordered = {e for e in edges if e[0] in level and e[1] in level and level[e[1]] < level[e[0]]}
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
    lines = ["| Layer | Library | QML module | Its folders, from the ground up |", "|---|---|---|---|"]
    for number, group in enumerate(groups, 1):
        folders = ", ".join(f"`{folder}`" for layer in group.layers for folder in layer)
        lines.append(f"| {number}. {group.name} | `{group.library}` | `{group.module}` | {folders} |")
    lines += ["", "```mermaid", "flowchart BT"]
    for number, group in enumerate(groups, 1):
        lines.append(f'    subgraph G{number}["{number}. {group.name}: {group.library}, {group.module}"]')
        for layer in group.layers:
            for folder in layer:
                lines.append(f'        {ident(folder)}["{label(folder)}"]')
        lines.append("    end")
    for a, b in kept:
        lines.append(f"    {ident(a)} --> {ident(b)}")
    for a, b in sorted(allowed):
        if (a, b) in edges:
            lines.append(f"    {ident(a)} -.-> {ident(b)}")
    lines.append("```")
    return "\n".join(lines)


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    if "--root" in argv:
        root = os.path.abspath(argv[argv.index("--root") + 1])
    layers_path = os.path.join(root, "tools/layers/layers.txt")
    layers_name = "tools/layers/layers.txt"
    groups, allowed = read_layers(layers_path)
    graph = Graph(root, groups)
    graph.read()
    edges = graph.edges
    level = {}
    failures = []
    for number, layer in enumerate(layer for group in groups for layer in group.layers):
        for name in layer:
            if name in level:
                failures.append(f"{layers_name}: {name} stands in two layers")
            level[name] = number
    group_of = {name: number for number, group in enumerate(groups) for layer in group.layers for name in layer}
    module_group = {group.module: number for number, group in enumerate(groups)}
    for name in sorted(graph.folders - level.keys()):
        failures.append(f"{layers_name}: {name} has no layer; place it in {layers_name}")
    # The core holds no feature: none of its folders or files is named after a folder of
    # app/features (its code belongs in that folder).
    features = {f.split("/", 1)[1] for f in graph.folders if f.startswith("features/")}
    for relative in sorted(f for f in graph.files if folder_of(f) == "core"):
        parts = relative.split("/")[2:]
        named = [n for n in parts[:-1] + [parts[-1].split(".", 1)[0]] if n in features]
        if named:
            failures.append(f"{relative}: core holds {named[0]}, the name of app/features/{named[0]}; "
                            "move it into that folder")

    # One naming scheme: a feature's data and rules are `features/<name>` (the groups between the
    # ground and the screens hold no QML), its screens `features/<name>_screens`, and only the
    # Screens group holds those.
    for group in groups:
        for name in (n for layer in group.layers for n in layer if n.startswith("features/")):
            screens = name.endswith("_screens")
            if group.name == SCREENS_GROUP and not screens:
                failures.append(f"{layers_name}: {name} stands among the screens; name it {name}_screens")
            elif group.name != SCREENS_GROUP and screens:
                failures.append(f"{layers_name}: {name} is named for screens but stands in {group.name}")
    screens_at = next((n for n, g in enumerate(groups) if g.name == SCREENS_GROUP), len(groups))
    data_folders = {name for g in groups[1:screens_at] for layer in g.layers for name in layer}
    for relative in sorted(graph.files):
        folder = folder_of(relative)
        if os.path.splitext(relative)[1] == ".qml" and folder in data_folders:
            failures.append(f"{relative}: a QML file in a data folder; its screen belongs in {folder}_screens")
    # The ground holds no table of the course: its statements belong with the course's data.
    ground = {name for layer in groups[0].layers for name in layer} if groups else set()
    tables = set()
    for relative, text in graph.files.items():
        if os.path.splitext(relative)[1] in CXX and group_of.get(folder_of(relative), 0) > 0:
            tables.update(m.group(1) for m in TABLE_MADE.finditer(text))
            tables.update(m.group(1) for m in TABLE_INFO.finditer(text))
    if tables:
        use = re.compile(TABLE_USE.format(names="|".join(sorted(map(re.escape, tables)))), re.I)
        for relative, text in sorted(graph.files.items()):
            if os.path.splitext(relative)[1] not in CXX or folder_of(relative) not in ground:
                continue
            lines = Lines(text)
            for literal in CXX_LEXEMES.finditer(text):
                found = literal.group(0).startswith('"') and use.search(literal.group(0))
                if found:
                    failures.append(f"{relative}:{lines.of(literal.start())}: the ground names the course's table "
                                    f"{found.group(1)}; the statement belongs in the folder that makes it")

    if "--list" in argv:
        for (a, b), where in sorted(edges.items()):
            print(f"{a} -> {b}  ({len(where)})")

    for (a, b), where in sorted(edges.items()):
        if a not in level or b not in level or level[b] < level[a] or (a, b) in allowed:
            continue
        rule = "its own layer" if level[a] == level[b] else "a layer above"
        for file, line, what in where:
            failures.append(f"{file}:{line}: {a} -> {b} ({rule}): {what}")
    # A module gives its QML files the types of its group and, through its imports, of the groups
    # below; a use that needs a higher module is one the allow-list lets through.
    for file, line, module in graph.imports:
        here, there = group_of.get(folder_of(file)), module_group.get(module)
        if there is None:
            failures.append(f"{file}:{line}: imports {module}, a module that no group of {layers_name} declares")
        elif here is not None and there > here and not any(
                (folder_of(file), b) in allowed for layer in groups[there].layers for b in layer):
            failures.append(f"{file}:{line}: {folder_of(file)} imports {module}, a module above its layer "
                            f"({groups[here].name}, {groups[here].module})")
    for file, line, what in graph.problems:
        failures.append(f"{file}:{line}: {what}")
    for (a, b), number in sorted(allowed.items(), key=lambda item: item[1]):
        if (a, b) not in edges:
            failures.append(f"{layers_name}:{number}: {a} no longer uses {b}; remove it from the allow-list")
        elif a in level and b in level and level[b] < level[a]:
            failures.append(f"{layers_name}:{number}: {a} -> {b} follows the order; remove it from the allow-list")
    for component in cycles(graph.folders, [e for e in edges if e not in allowed]):
        failures.append("cycle between " + ", ".join(component))

    doc = os.path.join(root, "docs/architecture.md")
    if "--no-doc" not in argv:
        with open(doc, encoding="utf-8") as f:
            text = f.read()
        if BEGIN not in text or END not in text:
            failures.append("docs/architecture.md: the markers of the layers are missing")
        else:
            head, rest = text.split(BEGIN, 1)
            written, tail = rest.split(END, 1)
            expected = document(groups, level, edges, allowed)
            if "--write-doc" in argv:
                with open(doc, "w", encoding="utf-8") as f:
                    f.write(head + BEGIN + "\n" + expected + "\n" + END + tail)
            elif written.strip() != expected:
                failures.append("docs/architecture.md: the layers shown are not the graph of today; "
                                "run tools/layers/check_layers.py --write-doc")

    for failure in failures:
        print(failure)
    if failures:
        print(f"{len(failures)} problem(s) with the layers (order in {layers_name})")
        return 1
    remaining = sum(1 for e in allowed if e in edges)
    print(f"layers in order; {remaining} allowed edge(s) still break it")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
