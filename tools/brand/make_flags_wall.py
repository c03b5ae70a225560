#!/usr/bin/env python3
"""Writes assets/brand/sources/flags_wall.svg: a slightly tilted wall of rounded tiles, each a
simplified flag of a language the application teaches. Render it to PNG with tolva_render
(see tools/brand/README.md)."""
import pathlib

# Simplified flags: stripes only (direction, colours).
FLAGS = [
    ("v", ["#0055A4", "#FFFFFF", "#EF4135"]),   # French
    ("h", ["#000000", "#DD0000", "#FFCE00"]),   # German
    ("v", ["#009246", "#FFFFFF", "#CE2B37"]),   # Italian
    ("h", ["#AA151B", "#F1BF00", "#F1BF00", "#AA151B"]),  # Spanish
    ("h", ["#FFFFFF", "#DC143C"]),              # Polish
    ("v", ["#006600", "#FF0000", "#FF0000"]),   # Portuguese
    ("h", ["#FFFFFF", "#0039A6", "#D52B1E"]),   # Russian
    ("h", ["#0057B7", "#FFD700"]),              # Ukrainian
    ("v", ["#169B62", "#FFFFFF", "#FF883E"]),   # Irish
    ("h", ["#21468B", "#FFFFFF", "#AE1C28"]),   # Dutch
    ("v", ["#002395", "#FECB00", "#ED2939"]),   # Romanian
    ("h", ["#CD2A3E", "#FFFFFF", "#436F4D"]),   # Hungarian
]

COLS, ROWS = 5, 3
TILE_W, TILE_H, GAP, RADIUS = 64, 44, 12, 9
MARGIN = 28
W = COLS * TILE_W + (COLS - 1) * GAP + (TILE_W + GAP) // 2 + 2 * MARGIN
H = ROWS * TILE_H + (ROWS - 1) * GAP + 2 * MARGIN


def gradient(gid, flag):
    # Hard-edged stripes as a gradient with doubled stops (SVG Tiny has no clip paths).
    direction, colours = flag
    n = len(colours)
    x2, y2 = ("1", "0") if direction == "v" else ("0", "1")
    stops = []
    for i, colour in enumerate(colours):
        stops.append(f'<stop offset="{i / n:.4f}" stop-color="{colour}"/>')
        stops.append(f'<stop offset="{(i + 1) / n:.4f}" stop-color="{colour}"/>')
    return f'<linearGradient id="{gid}" x1="0" y1="0" x2="{x2}" y2="{y2}">' + "".join(stops) + "</linearGradient>"


def tile(x, y, gid):
    return (f'<rect x="{x:.1f}" y="{y:.1f}" width="{TILE_W}" height="{TILE_H}" rx="{RADIUS}" fill="url(#{gid})" '
            f'stroke="#0F2B3D" stroke-opacity="0.12" stroke-width="1"/>')


def main():
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" width="{W}" height="{H}" viewBox="0 0 {W} {H}">']
    out.append("<defs>" + "".join(gradient(f"f{i}", f) for i, f in enumerate(FLAGS)) + "</defs>")
    out.append(f'<g transform="rotate(-5 {W / 2} {H / 2})">')
    for r in range(ROWS):
        shift = (r % 2) * (TILE_W + GAP) / 2
        for c in range(COLS):
            idx = (r * COLS + c) * 5 % len(FLAGS)
            x = MARGIN + c * (TILE_W + GAP) + shift
            y = MARGIN + r * (TILE_H + GAP)
            out.append(tile(x, y, f"f{idx}"))
    out.append("</g></svg>")
    path = pathlib.Path(__file__).resolve().parents[2] / "assets/brand/sources/flags_wall.svg"
    path.write_text("\n".join(out) + "\n", encoding="utf-8")
    print(path, W, H)


if __name__ == "__main__":
    main()
