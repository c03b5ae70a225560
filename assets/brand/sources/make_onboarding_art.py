#!/usr/bin/env python3
"""Draws the pictures of the first-run wizard: the welcome visual, the reassurance figure, the
rocket, the finish flag, the notification prompt's circle and sparkles, and the page icons
(each icon also in a "_dark" variant for the dark theme).

Each picture is written as SVG and rasterised with rsvg-convert at twice its shown size. Run
from the repository root:
    python3 assets/brand/sources/make_onboarding_art.py
"""
import os
import subprocess
import tempfile

TEAL = "#3AD4C0"
DARK_TEAL = "#007B7D"
YELLOW = "#F8D67F"
AMBER = "#FFB528"
VIOLET = "#13005A"
LAVENDER = "#D5CCF8"
CORAL = "#FF8A73"
SKIN = "#F2C29B"
WHITE = "#FFFFFF"

ICONS = "assets/icons/onboarding/"
ILLUSTRATIONS = "assets/illustrations/"
IMAGES = "assets/images/"


def render(path, width, height, body, view=None):
    view = view or f"0 0 {width} {height}"
    svg = f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" viewBox="{view}">{body}</svg>'
    with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False) as f:
        f.write(svg)
        source = f.name
    try:
        subprocess.run(["rsvg-convert", "-w", str(width * 2), "-h", str(height * 2), "-o", path, source], check=True)
    finally:
        os.unlink(source)


# --- icons: a rounded tile with a glyph on a 48 grid ---------------------------------------

def tile(dark):
    fill = "#12393B" if dark else "#E3F8F4"
    return f'<rect x="0" y="0" width="48" height="48" rx="14" fill="{fill}"/>'


def clock(minutes, ink, accent):
    import math
    parts = [f'<circle cx="24" cy="25" r="13" fill="none" stroke="{ink}" stroke-width="3"/>',
             f'<rect x="21" y="7" width="6" height="4" rx="2" fill="{ink}"/>']
    if minutes:
        a = 2 * math.pi * minutes / 60
        x = 24 + 10 * math.sin(a)
        y = 25 - 10 * math.cos(a)
        large = 1 if minutes > 30 else 0
        parts.append(f'<path d="M24 25 L24 15 A10 10 0 {large} 1 {x:.2f} {y:.2f} Z" fill="{accent}"/>')
        parts.append(f'<circle cx="24" cy="25" r="2" fill="{ink}"/>')
    else:
        parts.append(f'<path d="M20 21.5 a4 4 0 1 1 5.5 3.7 c-1 .5 -1.5 1.2 -1.5 2.3 v1" fill="none" stroke="{accent}" '
                     f'stroke-width="3" stroke-linecap="round"/><circle cx="24" cy="32.5" r="1.9" fill="{accent}"/>')
    return "".join(parts)


def glyph(name, ink, accent):
    if name == "travel":
        return (f'<path d="M24 8 c2 0 3 2 3 4 v8 l12 7 v4 l-12 -3.5 v7 l4 3 v3 l-7 -2 l-7 2 v-3 l4 -3 v-7 l-12 3.5 v-4 '
                f'l12 -7 v-8 c0 -2 1 -4 3 -4 z" fill="{ink}"/><circle cx="36" cy="12" r="3" fill="{accent}"/>')
    if name == "speak":
        return (f'<path d="M8 12 h22 a4 4 0 0 1 4 4 v10 a4 4 0 0 1 -4 4 h-12 l-7 6 v-6 h-3 a4 4 0 0 1 -4 -4 v-10 '
                f'a4 4 0 0 1 4 -4 z" fill="{ink}"/><path d="M36 20 h4 a3 3 0 0 1 3 3 v9 a3 3 0 0 1 -3 3 h-1 v5 l-6 -5 '
                f'h-7 a3 3 0 0 1 -3 -3 v-1 h8 a5 5 0 0 0 5 -5 z" fill="{accent}"/>')
    if name == "business":
        return (f'<rect x="8" y="16" width="32" height="22" rx="4" fill="{ink}"/><path d="M18 16 v-3 a3 3 0 0 1 3 -3 h6 '
                f'a3 3 0 0 1 3 3 v3" fill="none" stroke="{ink}" stroke-width="3"/><rect x="8" y="24" width="32" height="3" '
                f'fill="{accent}"/><rect x="21" y="22" width="6" height="7" rx="1.5" fill="{accent}"/>')
    if name == "study":
        return (f'<path d="M6 18 l18 -8 l18 8 l-18 8 z" fill="{ink}"/><path d="M13 22 v8 c0 3 5 6 11 6 s11 -3 11 -6 v-8 '
                f'l-11 5 z" fill="{ink}" opacity=".75"/><path d="M40 19 v11" stroke="{accent}" stroke-width="3" '
                f'stroke-linecap="round"/><circle cx="40" cy="32" r="2.5" fill="{accent}"/>')
    if name == "exam":
        return (f'<rect x="11" y="9" width="26" height="32" rx="4" fill="{ink}"/><rect x="18" y="6" width="12" height="7" '
                f'rx="2.5" fill="{accent}"/><path d="M17 26 l5 5 l9 -10" fill="none" stroke="{accent}" stroke-width="3.5" '
                f'stroke-linecap="round" stroke-linejoin="round"/>')
    if name == "varied":
        return (f'<rect x="9" y="9" width="13" height="13" rx="4" fill="{ink}"/><circle cx="32.5" cy="15.5" r="6.5" '
                f'fill="{accent}"/><path d="M15.5 26 l7 12 h-14 z" fill="{accent}"/><rect x="26" y="26" width="13" '
                f'height="13" rx="4" fill="{ink}" transform="rotate(45 32.5 32.5)"/>')
    if name == "allinone":
        return (f'<rect x="14" y="8" width="22" height="28" rx="4" fill="{ink}" opacity=".45" transform="rotate(10 25 22)"/>'
                f'<rect x="12" y="11" width="22" height="28" rx="4" fill="{ink}" opacity=".7"/>'
                f'<rect x="9" y="14" width="22" height="28" rx="4" fill="{ink}"/><path d="M14 27 l4 4 l8 -8" fill="none" '
                f'stroke="{accent}" stroke-width="3.5" stroke-linecap="round" stroke-linejoin="round"/>')
    if name == "rocket":
        return (f'<path d="M24 5 c7 5 10 13 9 23 l-4 6 h-10 l-4 -6 c-1 -10 2 -18 9 -23 z" fill="{ink}"/>'
                f'<circle cx="24" cy="19" r="4" fill="{accent}"/><path d="M15 26 l-6 7 v5 l8 -4 z M33 26 l6 7 v5 l-8 -4 z" '
                f'fill="{ink}" opacity=".75"/><path d="M20 36 h8 l-4 8 z" fill="{accent}"/>')
    if name == "coaching":
        return (f'<circle cx="18" cy="17" r="7" fill="{ink}"/><path d="M5 40 c0 -8 6 -13 13 -13 s13 5 13 13 z" fill="{ink}"/>'
                f'<path d="M29 7 h12 a3 3 0 0 1 3 3 v7 a3 3 0 0 1 -3 3 h-6 l-5 4 v-4 h-1 a3 3 0 0 1 -3 -3 v-7 '
                f'a3 3 0 0 1 3 -3 z" fill="{accent}"/>')
    raise ValueError(name)


def icons():
    os.makedirs(ICONS, exist_ok=True)
    for dark in (False, True):
        ink = TEAL if dark else DARK_TEAL
        accent = YELLOW if dark else AMBER
        suffix = "_dark" if dark else ""
        for minutes in (5, 10, 15, 20):
            render(f"{ICONS}ic_time_{minutes}{suffix}.png", 48, 48, tile(dark) + clock(minutes, ink, accent))
        render(f"{ICONS}ic_time_unknown{suffix}.png", 48, 48, tile(dark) + clock(0, ink, accent))
        for name in ("travel", "speak", "business", "study", "exam", "varied"):
            render(f"{ICONS}ic_objective_{name}{suffix}.png", 48, 48, tile(dark) + glyph(name, ink, accent))
        for name in ("allinone", "rocket", "coaching"):
            render(f"{ICONS}ic_why_{name}{suffix}.png", 48, 48, tile(dark) + glyph(name, ink, accent))


# --- illustrations -------------------------------------------------------------------------

def card(x, y, w, h, angle, fill, lines):
    rows = "".join(f'<rect x="{x + 18}" y="{y + 26 + 20 * i}" width="{(w - 36) * (1 - 0.25 * i)}" height="9" rx="4.5" '
                   f'fill="{c}"/>' for i, c in enumerate(lines))
    return (f'<g transform="rotate({angle} {x + w / 2} {y + h / 2})"><rect x="{x}" y="{y + 6}" width="{w}" height="{h}" '
            f'rx="18" fill="#000" opacity=".08"/><rect x="{x}" y="{y}" width="{w}" height="{h}" rx="18" fill="{fill}"/>'
            f'{rows}</g>')


def sparkle(cx, cy, r, fill):
    return (f'<path d="M{cx} {cy - r} C{cx + r * .18} {cy - r * .18} {cx + r * .18} {cy - r * .18} {cx + r} {cy} '
            f'C{cx + r * .18} {cy + r * .18} {cx + r * .18} {cy + r * .18} {cx} {cy + r} C{cx - r * .18} {cy + r * .18} '
            f'{cx - r * .18} {cy + r * .18} {cx - r} {cy} C{cx - r * .18} {cy - r * .18} {cx - r * .18} {cy - r * .18} '
            f'{cx} {cy - r} z" fill="{fill}"/>')


def welcome():
    os.makedirs(IMAGES, exist_ok=True)
    body = (f'<ellipse cx="200" cy="150" rx="170" ry="122" fill="{TEAL}" opacity=".18"/>'
            f'<circle cx="318" cy="62" r="36" fill="{YELLOW}" opacity=".8"/>'
            f'<rect x="138" y="34" width="124" height="232" rx="24" fill="{VIOLET}"/>'
            f'<rect x="146" y="46" width="108" height="208" rx="16" fill="{WHITE}"/>'
            f'<rect x="182" y="38" width="36" height="6" rx="3" fill="#2A1A70"/>'
            f'<rect x="158" y="62" width="84" height="10" rx="5" fill="{TEAL}" opacity=".5"/>'
            f'<rect x="158" y="82" width="84" height="92" rx="12" fill="#F3F0FF"/>'
            f'<circle cx="200" cy="116" r="18" fill="{YELLOW}"/><rect x="174" y="146" width="52" height="8" rx="4" fill="{VIOLET}" opacity=".5"/>'
            f'<rect x="158" y="186" width="40" height="26" rx="8" fill="{CORAL}"/><rect x="202" y="186" width="40" height="26" rx="8" fill="{TEAL}"/>'
            f'<rect x="158" y="222" width="84" height="18" rx="9" fill="{YELLOW}"/>'
            + card(40, 92, 98, 118, -12, WHITE, [DARK_TEAL, LAVENDER, LAVENDER])
            + card(262, 118, 98, 118, 10, WHITE, [AMBER, LAVENDER, LAVENDER])
            + f'<circle cx="84" cy="240" r="22" fill="{DARK_TEAL}"/><path d="M74 240 l7 7 l13 -14" fill="none" stroke="{WHITE}" '
            f'stroke-width="5" stroke-linecap="round" stroke-linejoin="round"/>'
            f'<path d="M306 232 h44 a10 10 0 0 1 10 10 v18 a10 10 0 0 1 -10 10 h-26 l-12 10 v-10 h-6 a10 10 0 0 1 -10 -10 v-18 '
            f'a10 10 0 0 1 10 -10 z" fill="{VIOLET}"/><circle cx="314" cy="251" r="3.5" fill="{WHITE}"/>'
            f'<circle cx="327" cy="251" r="3.5" fill="{WHITE}"/><circle cx="340" cy="251" r="3.5" fill="{WHITE}"/>'
            + sparkle(52, 52, 14, AMBER) + sparkle(358, 150, 10, TEAL) + sparkle(112, 28, 8, CORAL))
    render(f"{IMAGES}welcome_visual.png", 400, 300, body)


def reassurance():
    body = (f'<circle cx="98" cy="120" r="60" fill="{YELLOW}" opacity=".55"/>'
            f'<path d="M46 240 c0 -52 20 -84 52 -84 s52 32 52 84 z" fill="{TEAL}"/>'
            f'<path d="M84 156 l14 22 l14 -22" fill="{WHITE}" opacity=".85"/>'
            f'<rect x="88" y="126" width="20" height="30" rx="8" fill="{SKIN}"/>'
            f'<path d="M62 92 c0 -34 20 -52 38 -52 s38 18 38 52 c0 22 -6 44 -4 64 h-24 l-10 -40 l-10 40 h-24 c2 -20 -4 -42 -4 -64 z" fill="{VIOLET}"/>'
            f'<ellipse cx="98" cy="96" rx="26" ry="31" fill="{SKIN}"/>'
            f'<path d="M70 86 c8 -26 42 -32 56 -6 c-18 -2 -36 -8 -44 -22 c-2 12 -6 22 -12 28 z" fill="{VIOLET}"/>'
            f'<circle cx="88" cy="98" r="3" fill="{VIOLET}"/><circle cx="108" cy="98" r="3" fill="{VIOLET}"/>'
            f'<path d="M90 112 q8 7 16 0" fill="none" stroke="{VIOLET}" stroke-width="3" stroke-linecap="round"/>'
            f'<circle cx="80" cy="108" r="5" fill="{CORAL}" opacity=".45"/><circle cx="116" cy="108" r="5" fill="{CORAL}" opacity=".45"/>'
            f'<path d="M62 214 c6 -20 22 -30 40 -26" fill="none" stroke="{SKIN}" stroke-width="14" stroke-linecap="round"/>'
            f'<rect x="92" y="168" width="34" height="56" rx="7" fill="{VIOLET}" transform="rotate(-14 109 196)"/>'
            f'<rect x="97" y="174" width="24" height="42" rx="4" fill="{WHITE}" transform="rotate(-14 109 196)"/>'
            f'<circle cx="108" cy="190" r="6" fill="{AMBER}" transform="rotate(-14 109 196)"/>'
            + sparkle(146, 50, 10, AMBER) + sparkle(48, 62, 7, DARK_TEAL))
    render(f"{ILLUSTRATIONS}reassurance_woman.png", 120, 240, body, view="36 0 120 240")


def rocket():
    body = (f'<path d="M40 4 c14 10 20 26 18 44 l-7 10 h-22 l-7 -10 c-2 -18 4 -34 18 -44 z" fill="{WHITE}" stroke="{VIOLET}" stroke-width="3"/>'
            f'<circle cx="40" cy="28" r="7" fill="{TEAL}" stroke="{VIOLET}" stroke-width="3"/>'
            f'<path d="M23 44 l-11 12 v10 l15 -8 z M57 44 l11 12 v10 l-15 -8 z" fill="{CORAL}" stroke="{VIOLET}" stroke-width="3" stroke-linejoin="round"/>'
            f'<path d="M31 60 h18 l-9 16 z" fill="{AMBER}"/><path d="M35 60 h10 l-5 9 z" fill="{YELLOW}"/>')
    render(f"{ILLUSTRATIONS}onboarding_rocket.png", 80, 80, body)


def finish_flag():
    checks = "".join(f'<rect x="{34 + 14 * i}" y="{16 + 14 * j}" width="14" height="14" fill="{VIOLET}"/>'
                     for j in range(3) for i in range(4) if (i + j) % 2 == 0)
    body = (f'<ellipse cx="60" cy="108" rx="40" ry="8" fill="{TEAL}" opacity=".35"/>'
            f'<rect x="28" y="10" width="6" height="100" rx="3" fill="{VIOLET}"/>'
            f'<path d="M34 16 h56 c-6 8 -6 14 0 42 h-56 z" fill="{WHITE}" stroke="{VIOLET}" stroke-width="3" stroke-linejoin="round"/>'
            f'<clipPath id="f"><path d="M34 16 h56 c-6 8 -6 14 0 42 h-56 z"/></clipPath><g clip-path="url(#f)">{checks}</g>'
            f'<circle cx="31" cy="9" r="6" fill="{AMBER}"/>'
            + sparkle(100, 80, 10, AMBER) + sparkle(14, 54, 8, TEAL) + sparkle(104, 14, 7, CORAL))
    render(f"{ILLUSTRATIONS}onboarding_flag.png", 120, 120, body)


def notification_marks():
    ring = (f'<path d="M12 40 C10 18 40 8 70 8 S128 16 128 38 S104 70 68 70 S8 64 14 34 C18 18 44 12 64 12" fill="none" '
            f'stroke="{AMBER}" stroke-width="5" stroke-linecap="round"/>')
    render(f"{ILLUSTRATIONS}notif_highlight_circle.png", 140, 78, ring)
    render(f"{ILLUSTRATIONS}notif_sparkles.png", 48, 48, sparkle(30, 16, 12, AMBER) + sparkle(12, 34, 8, TEAL) + sparkle(38, 40, 5, CORAL))


if __name__ == "__main__":
    icons()
    welcome()
    reassurance()
    rocket()
    finish_flag()
    notification_marks()
