#!/usr/bin/env python3
"""Refuses a colour written into a screen: every colour on screen comes from the theme
(app/design_system/tolva_theme.*), where the contrast test covers it.

Reads every QML file under app/ and reports each colour literal outside comments: a "#rgb",
"#rrggbb" or "#aarrggbb" string, a colour built from numbers (Qt.rgba, Qt.hsla, Qt.hsva), or a
string that names a colour ("white", "black", ...). "transparent" is allowed: it draws nothing,
so it has no contrast to keep. Colours derived from the theme's (Qt.alpha, Qt.tint, Qt.darker,
Qt.lighter over a theme role) are allowed too.

Usage: python3 tools/colours/check_qml_colours.py [folder, default app/]
Exits with status 1 and prints every offending file:line.
"""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]

# The colour names that QML reads in a string (the SVG colour keywords).
NAMED = set("""
aliceblue antiquewhite aqua aquamarine azure beige bisque black blanchedalmond blue blueviolet brown
burlywood cadetblue chartreuse chocolate coral cornflowerblue cornsilk crimson cyan darkblue darkcyan
darkgoldenrod darkgray darkgreen darkgrey darkkhaki darkmagenta darkolivegreen darkorange darkorchid
darkred darksalmon darkseagreen darkslateblue darkslategray darkslategrey darkturquoise darkviolet
deeppink deepskyblue dimgray dimgrey dodgerblue firebrick floralwhite forestgreen fuchsia gainsboro
ghostwhite gold goldenrod gray grey green greenyellow honeydew hotpink indianred indigo ivory khaki
lavender lavenderblush lawngreen lemonchiffon lightblue lightcoral lightcyan lightgoldenrodyellow
lightgray lightgreen lightgrey lightpink lightsalmon lightseagreen lightskyblue lightslategray
lightslategrey lightsteelblue lightyellow lime limegreen linen magenta maroon mediumaquamarine
mediumblue mediumorchid mediumpurple mediumseagreen mediumslateblue mediumspringgreen
mediumturquoise mediumvioletred midnightblue mintcream mistyrose moccasin navajowhite navy oldlace
olive olivedrab orange orangered orchid palegoldenrod palegreen paleturquoise palevioletred
papayawhip peachpuff peru pink plum powderblue purple red rosybrown royalblue saddlebrown salmon
sandybrown seagreen seashell sienna silver skyblue slateblue slategray slategrey snow springgreen
steelblue tan teal thistle tomato turquoise violet wheat white whitesmoke yellow yellowgreen
""".split())

STRING = re.compile(r'"((?:[^"\\]|\\.)*)"|\'((?:[^\'\\]|\\.)*)\'')
HEX = re.compile(r"#(?:[0-9A-Fa-f]{3}|[0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})")
BUILT = re.compile(r"\bQt\.(?:rgba|hsla|hsva)\s*\(")


def code_of(line, in_block):
    """The line without its comments; whether a block comment is still open after it."""
    out = []
    i = 0
    quote = None
    while i < len(line):
        c = line[i]
        if in_block:
            end = line.find("*/", i)
            if end < 0:
                return "".join(out), True
            i, in_block = end + 2, False
            continue
        if quote:
            out.append(c)
            if c == "\\" and i + 1 < len(line):
                out.append(line[i + 1])
                i += 2
                continue
            if c == quote:
                quote = None
        elif c in "\"'":
            quote = c
            out.append(c)
        elif line.startswith("//", i):
            break
        elif line.startswith("/*", i):
            in_block = True
            i += 2
            continue
        else:
            out.append(c)
        i += 1
    return "".join(out), in_block


def problems_in(path):
    found = []
    in_block = False
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        code, in_block = code_of(line, in_block)
        for match in STRING.finditer(code):
            text = match.group(1) if match.group(1) is not None else match.group(2)
            if HEX.fullmatch(text.strip()):
                found.append((number, f'colour "{text}"'))
            elif text.strip().lower() in NAMED:
                found.append((number, f'named colour "{text}"'))
        if BUILT.search(STRING.sub('""', code)):
            found.append((number, "colour built from numbers (" + BUILT.search(code).group(0).rstrip("( ") + ")"))
    return found


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "app"
    failures = 0
    for path in sorted(folder.rglob("*.qml")):
        for number, what in problems_in(path):
            print(f"{path.relative_to(folder.parent) if folder.parent in path.parents else path}:{number}: {what}: "
                  "take it from the theme (app/design_system/tolva_theme.*)")
            failures += 1
    if failures:
        print(f"{failures} colour(s) written into screens")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
