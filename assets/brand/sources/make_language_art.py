#!/usr/bin/env python3
"""Draws the round language flags and the coach illustrations of the courses.

Vector flags are written as SVG; the others (combined flags, coaches) are rasterised here with
supersampling into PNG, so that nothing but Python is needed. Run from the repository root:
    python3 assets/brand/sources/make_language_art.py
"""
import math
import struct
import zlib

FLAGS = "assets/flags/"
ILLUSTRATIONS = "assets/illustrations/"

# --- PNG writer and rasteriser -------------------------------------------------------------


def write_png(path, size, pixel, samples=3):
    """pixel(x, y) with x, y in [0, 1] gives (r, g, b) or None (transparent)."""
    rows = []
    step = 1.0 / (size * samples)
    for j in range(size):
        row = bytearray([0])
        for i in range(size):
            r = g = b = a = 0.0
            for sj in range(samples):
                for si in range(samples):
                    c = pixel((i * samples + si + 0.5) * step, (j * samples + sj + 0.5) * step)
                    if c is not None:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        a += 1
            n = samples * samples
            if a:
                row += bytes([int(r / a), int(g / a), int(b / a), int(255 * a / n)])
            else:
                row += bytes([0, 0, 0, 0])
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def rgb(hexcode):
    hexcode = hexcode.lstrip("#")
    return tuple(int(hexcode[k:k + 2], 16) for k in (0, 2, 4))


def in_circle(x, y, cx, cy, r):
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_ellipse(x, y, cx, cy, rx, ry):
    return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1


def in_polygon(x, y, pts):
    inside = False
    n = len(pts)
    for k in range(n):
        x1, y1 = pts[k]
        x2, y2 = pts[(k + 1) % n]
        if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
            inside = not inside
    return inside


def star(cx, cy, r, turn=0.0):
    pts = []
    for k in range(10):
        a = -math.pi / 2 + turn + k * math.pi / 5
        rr = r if k % 2 == 0 else r * 0.4
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return pts


# --- Raster flags (unit square; the caller keeps them inside the circle) --------------------

WHITE = rgb("FFFFFF")


def uk_half(x, y):
    # Blue field, white and red saltire and cross: a simplified union design.
    d1 = abs(x - y)
    d2 = abs(x + y - 1)
    if abs(x - 0.5) < 0.06 or abs(y - 0.5) < 0.06:
        return rgb("D22630")
    if abs(x - 0.5) < 0.11 or abs(y - 0.5) < 0.11:
        return WHITE
    if d1 < 0.05 or d2 < 0.05:
        return rgb("D22630") if (d1 < 0.025 or d2 < 0.025) else WHITE
    return rgb("1E3A8A")


def us_half(x, y):
    if x < 0.55 and y < 0.5:
        # Canton with a grid of small dots.
        gx = (x / 0.55) * 5
        gy = (y / 0.5) * 5
        if (gx % 1 - 0.5) ** 2 + (gy % 1 - 0.5) ** 2 < 0.06:
            return WHITE
        return rgb("1E3A8A")
    return rgb("C8102E") if int(y * 13) % 2 == 0 else WHITE


def english_combo(x, y):
    if not in_circle(x, y, 0.5, 0.5, 0.5):
        return None
    if x + y < 1.0:  # the upper-left triangle
        return uk_half(x, y)
    return us_half(x, y)


def spanish(x, y):
    if not in_circle(x, y, 0.5, 0.5, 0.5):
        return None
    if y < 0.27 or y > 0.73:
        return rgb("C60B1E")
    # A simple oval emblem on the left of the yellow band.
    if in_ellipse(x, y, 0.33, 0.5, 0.07, 0.1):
        return rgb("AD1519") if in_ellipse(x, y, 0.33, 0.5, 0.045, 0.075) else rgb("E9B10E")
    return rgb("FFC400")


def portuguese_combo(x, y):
    if not in_circle(x, y, 0.5, 0.5, 0.5):
        return None
    if x < 0.5:
        # Green and red, with a golden ring on the boundary of the colours.
        if in_circle(x, y, 0.3, 0.5, 0.1):
            return rgb("FFD100") if not in_circle(x, y, 0.3, 0.5, 0.065) else rgb("DA291C")
        return rgb("046A38") if x < 0.22 else rgb("DA291C")
    # Green with a yellow rhombus and a blue globe.
    if in_circle(x, y, 0.72, 0.5, 0.1):
        band = abs((y - 0.5) + (x - 0.72) * 0.35) < 0.018
        return WHITE if band else rgb("012169")
    if in_polygon(x, y, [(0.72, 0.2), (1.0, 0.5), (0.72, 0.8), (0.5, 0.5)]):
        return rgb("FEDD00")
    return rgb("009739")


# --- Vector flags --------------------------------------------------------------------------

SVG_HEAD = '<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" width="96" height="96" viewBox="0 0 96 96">\n'


def band_path(a, b, vertical):
    """The part of the circle (centre 48, radius 48) between the lines at a and b (pixels)."""
    r = 48.0

    def half_chord(t):
        return math.sqrt(max(0.0, r * r - (t - r) ** 2))

    ha, hb = half_chord(a), half_chord(b)
    if vertical:
        # Lines x = a and x = b.
        p = f"M{a:.3f},{r - ha:.3f} L{a:.3f},{r + ha:.3f} "
        p += f"A{r},{r} 0 0 0 {b:.3f},{r + hb:.3f} " if True else ""
        p += f"L{b:.3f},{r - hb:.3f} A{r},{r} 0 0 0 {a:.3f},{r - ha:.3f} Z"
    else:
        p = f"M{r - ha:.3f},{a:.3f} L{r + ha:.3f},{a:.3f} "
        p += f"A{r},{r} 0 0 1 {r + hb:.3f},{b:.3f} L{r - hb:.3f},{b:.3f} A{r},{r} 0 0 1 {r - ha:.3f},{a:.3f} Z"
    return p


def striped_svg(colours, vertical, weights=None):
    weights = weights or [1] * len(colours)
    total = float(sum(weights))
    out = SVG_HEAD
    pos = 0.0
    for colour, w in zip(colours, weights):
        end = pos + 96 * w / total
        if pos <= 0.0 and end >= 96:
            out += f'<circle cx="48" cy="48" r="48" fill="{colour}"/>\n'
        else:
            out += f'<path fill="{colour}" d="{band_path(pos, end, vertical)}"/>\n'
        pos = end
    return out + "</svg>\n"


def star_points(cx, cy, r, turn=0.0):
    return " ".join(f"{x:.2f},{y:.2f}" for x, y in star(cx, cy, r, turn))


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def vector_flags():
    write(FLAGS + "fr_flag.svg", striped_svg(["#0055A4", "#FFFFFF", "#EF4135"], True))
    write(FLAGS + "italian_flag.svg", striped_svg(["#009246", "#FFFFFF", "#CE2B37"], True))
    write(FLAGS + "german_flag.svg", striped_svg(["#1A1A1A", "#DD0000", "#FFCE00"], False))
    write(FLAGS + "russian_flag.svg", striped_svg(["#FFFFFF", "#0039A6", "#D52B1E"], False))
    write(FLAGS + "polish_flag.svg", striped_svg(["#FFFFFF", "#DC143C"], False))
    # White discs get a grey rim, so that they show on a white tile.
    white_disc = '<circle cx="48" cy="48" r="47" fill="#FFFFFF" stroke="#B8BCC8" stroke-width="2"/>\n'
    write(FLAGS + "japanese_flag.svg", SVG_HEAD + white_disc
          '<circle cx="48" cy="48" r="20" fill="#BC002D"/>\n</svg>\n')
    china = SVG_HEAD + '<circle cx="48" cy="48" r="48" fill="#DE2910"/>\n'
    china += f'<polygon fill="#FFDE00" points="{star_points(30, 36, 13)}"/>\n'
    for (sx, sy, t) in [(48, 20, 0.6), (56, 29, 0.9), (56, 41, 0.0), (48, 50, 0.4)]:
        china += f'<polygon fill="#FFDE00" points="{star_points(sx, sy, 4.2, t)}"/>\n'
    write(FLAGS + "china_flag.svg", china + "</svg>\n")
    korea = SVG_HEAD + white_disc
    # The red and blue halves of the central disc, each with its small round swell.
    korea += '<path fill="#CD2E3A" d="M30,48 A18,18 0 0 1 66,48 A9,9 0 0 1 48,48 A9,9 0 0 0 30,48 Z"/>\n'
    korea += '<path fill="#0047A0" d="M30,48 A18,18 0 0 0 66,48 A9,9 0 0 1 48,48 A9,9 0 0 0 30,48 Z"/>\n'
    for angle in (45, 135, 225, 315):
        a = math.radians(angle)
        cx, cy = 48 + 31 * math.cos(a), 48 + 31 * math.sin(a)
        for k in (-4, 0, 4):
            korea += (f'<rect x="-7" y="{k - 1.3:.1f}" width="14" height="2.6" fill="#1A1A1A" '
                      f'transform="translate({cx:.2f},{cy:.2f}) rotate({angle + 90})"/>\n')
    write(FLAGS + "korean_flag.svg", korea + "</svg>\n")
    # Green field with a white ornamental line above a white blade: original, without script.
    arabic = SVG_HEAD + '<circle cx="48" cy="48" r="48" fill="#006C35"/>\n'
    arabic += ('<path fill="none" stroke="#FFFFFF" stroke-width="3" stroke-linecap="round" '
               'd="M24,38 C30,30 34,44 40,36 C46,28 50,44 56,36 C62,28 66,42 72,36"/>\n')
    arabic += '<path fill="#FFFFFF" d="M22,58 L70,58 L76,61 L70,64 L30,64 L30,66 L26,66 L26,64 L22,64 Z"/>\n'
    write(FLAGS + "arabic_flag.svg", arabic + "</svg>\n")
    # The fallback: a cross design on a blue disc.
    eng = SVG_HEAD + '<circle cx="48" cy="48" r="48" fill="#1E3A8A"/>\n'
    e = 48 * math.cos(math.radians(45))
    for (x1, y1, x2, y2) in [(48 - e, 48 - e, 48 + e, 48 + e), (48 - e, 48 + e, 48 + e, 48 - e)]:
        eng += f'<line x1="{x1 + 4:.2f}" y1="{y1 + (4 if y1 < y2 else -4):.2f}" x2="{x2 - 4:.2f}" y2="{y2 - (4 if y1 < y2 else -4):.2f}" stroke="#FFFFFF" stroke-width="10"/>\n'
        eng += f'<line x1="{x1 + 4:.2f}" y1="{y1 + (4 if y1 < y2 else -4):.2f}" x2="{x2 - 4:.2f}" y2="{y2 - (4 if y1 < y2 else -4):.2f}" stroke="#D22630" stroke-width="4"/>\n'
    eng += f'<path fill="#FFFFFF" d="{band_path(37, 59, True)}"/>\n<path fill="#FFFFFF" d="{band_path(37, 59, False)}"/>\n'
    eng += f'<path fill="#D22630" d="{band_path(42, 54, True)}"/>\n<path fill="#D22630" d="{band_path(42, 54, False)}"/>\n'
    write(FLAGS + "english_flag.svg", eng + "</svg>\n")


# --- Coaches -------------------------------------------------------------------------------

FLAG_OF = {
    "en": english_combo, "es": spanish, "pt": portuguese_combo,
}


def stripes(colours, vertical):
    def f(x, y):
        if not in_circle(x, y, 0.5, 0.5, 0.5):
            return None
        t = x if vertical else y
        return rgb(colours[min(int(t * len(colours)), len(colours) - 1)])
    return f


def dot_flag(field, dot, r=0.21):
    def f(x, y):
        if not in_circle(x, y, 0.5, 0.5, 0.5):
            return None
        return rgb(dot) if in_circle(x, y, 0.5, 0.5, r) else rgb(field)
    return f


def china_badge(x, y):
    if not in_circle(x, y, 0.5, 0.5, 0.5):
        return None
    if in_polygon(x, y, star(0.32, 0.38, 0.15)):
        return rgb("FFDE00")
    for (sx, sy) in [(0.52, 0.2), (0.6, 0.31), (0.6, 0.44), (0.52, 0.53)]:
        if in_polygon(x, y, star(sx, sy, 0.05)):
            return rgb("FFDE00")
    return rgb("DE2910")


def korea_badge(x, y):
    if not in_circle(x, y, 0.5, 0.5, 0.5):
        return None
    if in_circle(x, y, 0.5, 0.5, 0.2):
        return rgb("CD2E3A") if y < 0.5 else rgb("0047A0")
    return WHITE


def arabic_badge(x, y):
    if not in_circle(x, y, 0.5, 0.5, 0.5):
        return None
    if 0.6 < y < 0.67 and 0.22 < x < 0.78:
        return WHITE
    if abs(y - 0.4 - 0.05 * math.sin(x * 20)) < 0.03 and 0.25 < x < 0.75:
        return WHITE
    return rgb("006C35")


FLAG_OF.update({
    "fr": stripes(["0055A4", "FFFFFF", "EF4135"], True),
    "it": stripes(["009246", "FFFFFF", "CE2B37"], True),
    "de": stripes(["1A1A1A", "DD0000", "FFCE00"], False),
    "ru": stripes(["FFFFFF", "0039A6", "D52B1E"], False),
    "ja": dot_flag("FFFFFF", "BC002D"),
    "zh": china_badge, "ko": korea_badge, "ar": arabic_badge,
})

# Background, hair, skin and shirt of each coach: a different person per language.
COACHES = {
    "en": ("DCEBFF", "6B4226", "F2C9A0", "1E3A8A"),
    "fr": ("E3F0FF", "2B1B12", "EFC4A1", "0055A4"),
    "es": ("FFF1CC", "3B2314", "D9A37A", "C60B1E"),
    "pt": ("DDF5E6", "1F140E", "B97A57", "009739"),
    "de": ("FFF4D1", "C89B4B", "F4D2B5", "333333"),
    "it": ("E3F6EA", "4A2C1A", "E8B893", "009246"),
    "ru": ("E6ECFF", "8C5A2B", "F3D1B8", "0039A6"),
    "zh": ("FFE4DF", "151515", "EBC29B", "DE2910"),
    "ja": ("FDEBEF", "1B1B1B", "F0CDA8", "BC002D"),
    "ko": ("E6EEFF", "20160F", "F1D0B0", "0047A0"),
    "ar": ("E0F2E8", "1A120C", "C89070", "006C35"),
    "default": ("D8F6F1", "3A2A20", "E8B893", "007B7D"),
}


def coach(language, special=None):
    bg, hair, skin, shirt = (rgb(c) for c in COACHES[language])
    badge = FLAG_OF.get(language)
    dark = (30, 30, 40)

    def f(x, y):
        if not in_circle(x, y, 0.5, 0.5, 0.5):
            return None
        # Flag badge, bottom right, with a white ring.
        if badge and in_circle(x, y, 0.8, 0.8, 0.15):
            if not in_circle(x, y, 0.8, 0.8, 0.13):
                return WHITE
            return badge((x - 0.67) / 0.26, (y - 0.67) / 0.26) or WHITE
        # Body and collar.
        if in_ellipse(x, y, 0.5, 1.0, 0.34, 0.3):
            if special == "sanvo":
                # White coat with a small red cross.
                if abs(x - 0.5) < 0.035 and 0.72 < y:
                    return rgb("9FB3C8")
                if (abs(x - 0.37) < 0.012 and 0.83 < y < 0.9) or (abs(y - 0.865) < 0.012 and 0.335 < x < 0.405):
                    return rgb("EB524A")
                return rgb("F7FAFC")
            if special == "varco":
                # Jacket, shirt and tie.
                if in_polygon(x, y, [(0.47, 0.74), (0.53, 0.74), (0.55, 0.95), (0.5, 1.0), (0.45, 0.95)]):
                    return rgb("FFB528")
                if in_polygon(x, y, [(0.4, 0.72), (0.6, 0.72), (0.5, 0.98)]):
                    return WHITE
                return rgb("2D3142")
            if in_polygon(x, y, [(0.43, 0.72), (0.57, 0.72), (0.5, 0.8)]):
                return skin
            return shirt
        # Neck.
        if abs(x - 0.5) < 0.07 and 0.6 < y < 0.76:
            return tuple(int(c * 0.9) for c in skin)
        # Head.
        if in_ellipse(x, y, 0.5, 0.46, 0.18, 0.21):
            # Fringe.
            if y < 0.36 and in_ellipse(x, y, 0.5, 0.35, 0.2, 0.1):
                return hair
            # Eyes.
            if in_ellipse(x, y, 0.43, 0.46, 0.018, 0.026) or in_ellipse(x, y, 0.57, 0.46, 0.018, 0.026):
                return dark
            # Cheeks.
            if in_circle(x, y, 0.4, 0.53, 0.03) or in_circle(x, y, 0.6, 0.53, 0.03):
                return tuple(min(255, int(c * 1.0 + d)) for c, d in zip(skin, (10, -25, -25)))
            # Smile.
            if in_ellipse(x, y, 0.5, 0.53, 0.07, 0.05) and not in_ellipse(x, y, 0.5, 0.515, 0.07, 0.05) and y > 0.53:
                return rgb("9C3B35")
            return skin
        # Ears.
        if in_circle(x, y, 0.32, 0.48, 0.035) or in_circle(x, y, 0.68, 0.48, 0.035):
            return skin
        # Hair behind the head.
        if in_ellipse(x, y, 0.5, 0.42, 0.23, 0.25) and y < 0.5:
            return hair
        return bg
    return f


def main():
    vector_flags()
    write_png(FLAGS + "english_combo_flag.png", 96, english_combo, 4)
    write_png(FLAGS + "spanish_flag.png", 96, spanish, 4)
    write_png(FLAGS + "portuguese_combo_flag.png", 96, portuguese_combo, 4)
    for language in ["en", "fr", "es", "pt", "de", "it", "ru", "zh", "ja", "ko", "ar"]:
        write_png(ILLUSTRATIONS + f"coach_{language}.png", 160, coach(language))
    write_png(ILLUSTRATIONS + "coach_en_varco.png", 160, coach("en", "varco"))
    write_png(ILLUSTRATIONS + "coach_en_sanvo.png", 160, coach("en", "sanvo"))
    write_png(ILLUSTRATIONS + "coach_es_varco.png", 160, coach("es", "varco"))
    write_png(ILLUSTRATIONS + "coach_avatar_default.png", 160, coach("default"))


if __name__ == "__main__":
    main()
