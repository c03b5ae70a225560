#!/usr/bin/env python3
"""Draws the round pictures of the dialogue speakers, each facing left and facing right.

A speaker on the left-hand side of a conversation looks right (towards the middle), so its
picture is "<key>_right.png"; one on the right-hand side uses "<key>_left.png". Run from the
repository root:
    python3 assets/brand/sources/make_dialog_art.py
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from make_language_art import in_circle, in_ellipse, rgb, write_png  # noqa: E402

OUT = "assets/dialog/"

# Background, hair, skin, shirt, and whether the hair is long.
SPEAKERS = {
    "anna": ("FFE8D6", "7A3E1D", "F2C9A0", "E4572E", True),
    "tom": ("DCEBFF", "2B1B12", "C68E64", "1E3A8A", False),
    "lucy": ("E4F7EC", "D9A441", "F4D2B5", "2F9E6E", True),
    "woman": ("F3E6FF", "3B2314", "E0AC82", "8E44AD", True),
    "man": ("FFF4D1", "5A5A5A", "EBC29B", "4A5568", False),
}


def speaker(bg, hair, skin, shirt, long_hair, facing):
    bg, hair, skin, shirt = rgb(bg), rgb(hair), rgb(skin), rgb(shirt)
    dark = (30, 30, 40)
    # The face turns a little towards where it looks.
    d = 0.035 if facing == "right" else -0.035

    def f(x, y):
        if not in_circle(x, y, 0.5, 0.5, 0.5):
            return None
        if in_ellipse(x, y, 0.5, 1.02, 0.36, 0.3):
            if in_ellipse(x, y, 0.5 + d, 0.74, 0.07, 0.05):
                return skin
            return shirt
        if abs(x - 0.5 - d / 2) < 0.07 and 0.6 < y < 0.76:
            return tuple(int(c * 0.9) for c in skin)
        if long_hair and in_ellipse(x, y, 0.5, 0.52, 0.25, 0.27) and not in_ellipse(x, y, 0.5 + d, 0.47, 0.18, 0.21):
            return hair
        if in_ellipse(x, y, 0.5 + d, 0.47, 0.18, 0.21):
            if y < 0.37 and in_ellipse(x, y, 0.5 + d, 0.35, 0.21, 0.11):
                return hair
            ex = 0.5 + d * 1.6
            if in_ellipse(x, y, ex - 0.07, 0.47, 0.018, 0.026) or in_ellipse(x, y, ex + 0.07, 0.47, 0.018, 0.026):
                return dark
            if in_circle(x, y, ex - 0.1, 0.54, 0.028) or in_circle(x, y, ex + 0.1, 0.54, 0.028):
                return tuple(max(0, min(255, c + o)) for c, o in zip(skin, (10, -25, -25)))
            if in_ellipse(x, y, ex, 0.54, 0.06, 0.045) and not in_ellipse(x, y, ex, 0.525, 0.06, 0.045) and y > 0.54:
                return rgb("9C3B35")
            return skin
        ear = 0.5 - d - 0.18 if facing == "right" else 0.5 - d + 0.18
        if in_circle(x, y, ear, 0.49, 0.035):
            return skin
        if in_ellipse(x, y, 0.5 + d, 0.43, 0.23, 0.25) and y < 0.5:
            return hair
        return bg
    return f


def main():
    Path(OUT).mkdir(parents=True, exist_ok=True)
    for key, (bg, hair, skin, shirt, long_hair) in SPEAKERS.items():
        for facing in ("left", "right"):
            write_png(f"{OUT}{key}_{facing}.png", 128, speaker(bg, hair, skin, shirt, long_hair, facing))


if __name__ == "__main__":
    main()
