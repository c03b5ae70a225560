#!/usr/bin/env python3
"""Draws the tile pictures of the progress tab, light and dark, as 132 px PNG (44 points at 3x).

Each picture is a rounded square in a soft tint of its colour with a two-tone glyph. Needs
rsvg-convert (Debian package librsvg2-bin). Run from the repository root:
    python3 assets/brand/sources/make_progress_icons.py
"""
import os
import subprocess
import tempfile

OUT = "assets/icons/progress/"

# name: (accent, light background, dark background, glyph drawn in a 44 x 44 box)
GLYPHS = {
    "ic_bonus": ("#E3A008", "#FFF4D6", "#3A3220", """
        <rect x="11" y="19" width="22" height="15" rx="2.5" fill="{soft}" stroke="{accent}" stroke-width="2.4"/>
        <rect x="9" y="14" width="26" height="6" rx="2" fill="{accent}"/>
        <path d="M22 14v20" stroke="{ink}" stroke-width="2.4"/>
        <path d="M22 14c-2-5-8-6-8-2.5S19 14 22 14zM22 14c2-5 8-6 8-2.5S25 14 22 14z" fill="none" stroke="{accent}" stroke-width="2.2" stroke-linejoin="round"/>"""),
    "ic_category_progress": ("#0E9F8E", "#DDF6F2", "#1C3431", """
        <rect x="10" y="10" width="10.5" height="10.5" rx="2.5" fill="{accent}"/>
        <rect x="23.5" y="10" width="10.5" height="10.5" rx="2.5" fill="{soft}" stroke="{accent}" stroke-width="2"/>
        <rect x="10" y="23.5" width="10.5" height="10.5" rx="2.5" fill="{soft}" stroke="{accent}" stroke-width="2"/>
        <rect x="23.5" y="23.5" width="10.5" height="10.5" rx="2.5" fill="{accent}"/>
        <path d="M12.6 15.3l2 2 3.4-3.8M26.1 28.8l2 2 3.4-3.8" fill="none" stroke="{ink}" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>"""),
    "ic_level_progress": ("#6D5BD0", "#ECE8FF", "#2B2740", """
        <rect x="10" y="26" width="7" height="8" rx="1.8" fill="{soft}" stroke="{accent}" stroke-width="2"/>
        <rect x="18.5" y="19" width="7" height="15" rx="1.8" fill="{soft}" stroke="{accent}" stroke-width="2"/>
        <rect x="27" y="11" width="7" height="23" rx="1.8" fill="{accent}"/>
        <path d="M30.5 15.5v3" stroke="{ink}" stroke-width="1.8" stroke-linecap="round"/>"""),
    "ic_graphic_progress": ("#2E9B5F", "#E1F5E8", "#1F3327", """
        <path d="M10 33h24" stroke="{accent}" stroke-width="2" stroke-linecap="round" opacity="0.55"/>
        <path d="M10 30l7-7 5 4 11-12v15H10z" fill="{soft}"/>
        <path d="M10 30l7-7 5 4 11-12" fill="none" stroke="{accent}" stroke-width="2.6" stroke-linecap="round" stroke-linejoin="round"/>
        <circle cx="17" cy="23" r="2.2" fill="{accent}"/><circle cx="22" cy="27" r="2.2" fill="{accent}"/><circle cx="33" cy="15" r="2.6" fill="{accent}"/>"""),
    "ic_save_progress": ("#2F7FD8", "#E2EEFC", "#1E2B3B", """
        <path d="M15 31h-1.5a5.5 5.5 0 0 1-.6-10.97A8 8 0 0 1 28.4 17.5 6.5 6.5 0 1 1 30 31h-1" fill="{soft}" stroke="{accent}" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round"/>
        <path d="M22 34V23m-4 4l4-4 4 4" fill="none" stroke="{accent}" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round"/>"""),
}


def svg(glyph, accent, background, dark):
    soft = "#FFFFFF" if not dark else "#2A2A30"
    ink = "#FFFFFF" if not dark else "#15151A"
    body = glyph.format(accent=accent, soft=soft, ink=ink)
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="44" height="44" viewBox="0 0 44 44">
<rect width="44" height="44" rx="12" fill="{background}"/>{body}
</svg>"""


def main():
    os.makedirs(OUT, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for name, (accent, light, dark_bg, glyph) in GLYPHS.items():
            for dark in (False, True):
                source = os.path.join(tmp, name + ".svg")
                with open(source, "w") as f:
                    f.write(svg(glyph, accent, dark_bg if dark else light, dark))
                target = OUT + name + ("_dark" if dark else "") + ".png"
                subprocess.run(["rsvg-convert", "-w", "132", "-h", "132", "-o", target, source], check=True)


if __name__ == "__main__":
    main()
