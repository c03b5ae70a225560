#!/usr/bin/env python3
"""Checks a shipped course content file before it is committed.

The learnt language and the translation come from the file name ("tolva_content_<translation>_<learnt>.json").
Usage: python3 tools/content/validate_content.py [path...]   (every shipped course without a path)
Exits with status 1 and lists every problem when the file is not fit to ship.
"""
import json
import re
import sys
from collections import Counter, defaultdict
from pathlib import Path

DEFAULT = Path(__file__).resolve().parents[2] / "assets/content/tolva_content_fr_en.json"

USER_ID_FLOOR = 90000000          # ids of the learner's own cards and categories start here
LEVEL_FOLDER = "userCat_140020"   # parent of the level_N categories
USER_FOLDER = "userCat_800"       # parent of the learner's own categories
DIALOG_ROOT = "190000"             # hidden root of the dialogues ("dialog_<name>", type "D")
BONUS_ROOT = "bonus_130000"        # root of the bonus packs ("bonus_<n>", or a dialogue "dialog_<name>" of type "D")
LESSON_TYPE = "LESSON"             # a root category of lesson pages
SPECIAL_ROOTS = {LEVEL_FOLDER, USER_FOLDER}
LEVELS = range(1, 11)

CARD_KEYS = {"id", "en", "txt_en", "fr", "txt_fr", "trans_en", "trans_txt_en", "typeCard", "usage",
             "flags", "genre", "image", "licence", "sound", "linked_card", "tags", "category", "level",
             "row", "phon", "pack_id", "lvlSpeak"}
CATEGORY_KEYS = {"id", "name_fr", "txt_fr", "type", "father_cat_id", "image", "priority", "child_count"}
TEXT_KEYS = ("en", "txt_en", "fr", "txt_fr")
# Tags the application gives a meaning of its own (bonus cards, hidden cards).
RESERVED_TAGS = {"mem", "mature", "hidden_page"}
# Category icons the exploration screens know.
ICONS = {"achat", "bases", "bonus", "cambodia", "conversation", "dialogue", "grammaire", "liste", "lecon",
         "loisirs", "new", "personnes", "seloger", "senourrir", "sleep", "social", "stack", "telecom",
         "temps", "tourisme", "transport", "urgences", "usa"}
ENTITIES = ("&nbsp;", "&amp;", "&gt;", "&lt;", "&quot;", "&#39;", "&apos;", "&shy;")
EXPORT_RE = re.compile(r'"export_date"\s*:\s*"?(\d+)"?')


class Report:
    def __init__(self):
        self.errors = []

    def err(self, where, msg):
        self.errors.append(f"{where}: {msg}")


def strip_html(text):
    text = re.sub(r"<br */?>", "\n", text, flags=re.I)
    text = re.sub(r"<[^>]*>", "", text)
    for ent, rep in (("&nbsp;", " "), ("&amp;", "&"), ("&gt;", ">"), ("&lt;", "<"),
                     ("&quot;", '"'), ("&#39;", "'"), ("&apos;", "'"), ("&shy;", "")):
        text = text.replace(ent, rep)
    return re.sub(r"[ \t]+", " ", text).strip()


def writing_tokens(text):
    """Words the writing exercise would ask for (remarks dropped, first alternative only)."""
    text = strip_html(text)
    text = re.sub(r"\([^)]*\)|\[[^\]]*\]", " ", text)
    text = re.sub(r" +", " ", text).strip()
    text = re.split(r"[,/]", text, maxsplit=1)[0]
    return re.findall(r"[^\s?,.!¡/？，。！、；：]+", text)


def check_markup(rep, where, text):
    """Card texts use bold only, never nested, always closed; no stray < > or &."""
    depth = 0
    for m in re.finditer(r"<(/?)([a-zA-Z][a-zA-Z0-9]*)([^>]*)>", text):
        closing, name, attrs = m.groups()
        if name.lower() != "b" or attrs.strip():
            rep.err(where, f"markup other than <b>: {m.group(0)}")
            continue
        depth += -1 if closing else 1
        if depth not in (0, 1):
            rep.err(where, "unbalanced or nested <b>")
            return
    if depth:
        rep.err(where, "unclosed <b>")
    bare = re.sub(r"<(/?)([a-zA-Z][a-zA-Z0-9]*)([^>]*)>", "", text)
    if "<" in bare or ">" in bare:
        rep.err(where, "stray < or >")
    for m in re.finditer(r"&[^\s]*", bare):
        if not any(m.group(0).startswith(e) for e in ENTITIES):
            rep.err(where, f"unknown entity or bare &: {m.group(0)[:10]}")
    if text != text.strip() or "  " in text:
        rep.err(where, "leading, trailing or double blanks")


def check_lesson(rep, where, card, by_id, children, level_cats, learnt="en", meaning="fr"):
    """A lesson page: the learnt language's text is its HTML, the translation its title; no level, no sound; a theme leaf."""
    html, title = card.get(learnt), card.get(meaning)
    if not isinstance(html, str) or not html.strip():
        rep.err(where, f"a lesson needs its page in {learnt}")
    elif re.search(r"<\s*(script|style|iframe|object|embed)\b|\son\w+\s*=|javascript:", html, re.I):
        rep.err(where, "a lesson page holds no script, style, frame or event attribute")
    if not isinstance(title, str) or not title.strip():
        rep.err(where, f"a lesson needs its title in {meaning}")
    for k in ("level", "row", "sound", "phon", "txt_en", "txt_fr"):
        if k in card:
            rep.err(where, f"a lesson has no {k}")
    cat = card.get("category")
    if cat not in by_id or children[cat] or cat in level_cats:
        rep.err(where, f"lesson category {cat!r} is not a theme leaf")


def check_typography(rep, where, text, french):
    plain = strip_html(text)
    if french:
        # French puts a blank before ? ! ; : (plain blanks, as typed on a phone keyboard).
        for m in re.finditer(r"[^\s?!«]([?!;:])", plain):
            rep.err(where, f"missing blank before '{m.group(1)}' in French: …{plain[max(0, m.start() - 12):m.end()]}")
    else:
        if re.search(r"\s[?!;:]", plain):
            rep.err(where, "blank before punctuation in English")
    if "’" in plain:
        rep.err(where, "typographic apostrophe (the content uses ')")


def validate(path):
    rep = Report()
    names = re.fullmatch(r"tolva_content_([a-z]+)_([a-z]+)\.json", path.name)
    meaning, learnt = names.groups() if names else ("fr", "en")
    name_key = f"name_{meaning}"
    raw = path.read_bytes()
    if raw.startswith(b"\xef\xbb\xbf"):
        rep.err(path.name, "starts with a byte-order mark")
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as e:
        rep.err(path.name, f"not UTF-8: {e}")
        return rep, {}
    try:
        doc = json.loads(text)
    except json.JSONDecodeError as e:
        rep.err(path.name, f"not valid JSON: {e}")
        return rep, {}
    if not isinstance(doc, dict) or set(doc) != {"export_date", "categories", "cards"}:
        rep.err(path.name, "top level must be an object with export_date, categories and cards")
        return rep, {}

    # The application reads the stamp from the raw text with a pattern: the first match must be the real one.
    stamp = doc["export_date"]
    m = EXPORT_RE.search(text)
    if not isinstance(stamp, int) or isinstance(stamp, bool):
        rep.err("export_date", "must be an integer (milliseconds)")
    elif not m or int(m.group(1)) != stamp:
        rep.err("export_date", "the first \"export_date\" in the text is not the document's stamp")
    elif not 1767225600000 <= stamp < 1798761600000:
        rep.err("export_date", "must be a time in 2026, in milliseconds")

    cats, cards = doc["categories"], doc["cards"]
    if not isinstance(cats, list) or not isinstance(cards, list):
        rep.err(path.name, "categories and cards must be arrays")
        return rep, {}

    # Categories.
    by_id = {}
    for i, c in enumerate(cats):
        where = f"category #{i}"
        if not isinstance(c, dict):
            rep.err(where, "not an object")
            continue
        cid = c.get("id")
        if not isinstance(cid, str) or not cid:
            rep.err(where, "id must be a non-empty string")
            continue
        where = f"category {cid}"
        if cid in by_id:
            rep.err(where, "duplicate id")
        by_id[cid] = c
        extra = set(c) - CATEGORY_KEYS - {name_key, f"txt_{meaning}"} | ({"name_fr", "txt_fr"} & set(c) if meaning != "fr" else set())
        if extra:
            rep.err(where, f"unknown keys {sorted(extra)}")
        if cid.isdigit() and int(cid) >= USER_ID_FLOOR:
            rep.err(where, "id in the learner's range")
        is_dialog_root = cid == DIALOG_ROOT and "HIDDEN" in (c.get("type") or "") and c.get("father_cat_id") is None
        is_dialog = cid.startswith("dialog_") and c.get("type") == "D" and c.get("father_cat_id") in (DIALOG_ROOT, BONUS_ROOT)
        is_bonus = (cid == BONUS_ROOT and c.get("father_cat_id") is None) or (
            re.fullmatch(r"bonus_\d+", cid) and c.get("father_cat_id") == BONUS_ROOT)
        is_lesson_root = c.get("type") == LESSON_TYPE and c.get("father_cat_id") is None
        if not (is_dialog_root or is_dialog or is_bonus) and (
                cid.startswith(("dialog_", "pack_", "bonus_")) or cid in {DIALOG_ROOT, "789937", "1638728", "1673072", "789722"}):
            rep.err(where, "id reserved for another kind of content (dialogues: hidden root 190000, dialog_ of type D under it)")
        if not isinstance(c.get(name_key), str) or not c[name_key].strip():
            rep.err(where, f"missing {name_key}")
        if not isinstance(c.get("priority"), int):
            rep.err(where, "priority must be an integer")
        if not isinstance(c.get("child_count"), int):
            rep.err(where, "child_count must be an integer")
        if "type" in c and c["type"] is not None and not (is_dialog_root or is_dialog or is_lesson_root):
            rep.err(where, "type set: plain categories keep it null so the tree shows them")
        if c.get("image") is not None and c["image"] not in ICONS:
            rep.err(where, f"image {c['image']!r} is not a known category icon")

    children = defaultdict(list)
    for cid, c in by_id.items():
        father = c.get("father_cat_id")
        if father is not None:
            if father not in by_id:
                rep.err(f"category {cid}", f"father {father} does not exist")
            children[father].append(cid)
    for cid, c in by_id.items():
        seen, cur = set(), cid
        while cur is not None and cur in by_id:
            if cur in seen:
                rep.err(f"category {cid}", "loop in father_cat_id")
                break
            seen.add(cur)
            cur = by_id[cur].get("father_cat_id")
        if c.get("child_count") != len(children[cid]):
            rep.err(f"category {cid}", f"child_count {c.get('child_count')} but {len(children[cid])} children")

    level_cats = {cid for cid in by_id if re.fullmatch(r"level_\d+", cid)}
    for cid in level_cats:
        c = by_id[cid]
        if c.get("father_cat_id") != LEVEL_FOLDER:
            rep.err(f"category {cid}", f"level categories belong under {LEVEL_FOLDER}")
        if c.get("priority") != int(cid[6:]):
            rep.err(f"category {cid}", "a level category's priority is its level")
    for special in SPECIAL_ROOTS:
        if special not in by_id:
            rep.err(path.name, f"missing the {special} folder")
        elif by_id[special].get("father_cat_id") is not None:
            rep.err(f"category {special}", "must be a root")
    if LEVEL_FOLDER in by_id and (by_id[LEVEL_FOLDER].get("priority") or 0) >= 0:
        rep.err(f"category {LEVEL_FOLDER}", "negative priority keeps the level folder out of the per-theme statistics")

    bonus_cats = {cid for cid, c in by_id.items() if c.get("father_cat_id") == BONUS_ROOT}
    lesson_roots = {cid for cid, c in by_id.items() if c.get("type") == LESSON_TYPE and c.get("father_cat_id") is None}
    per_lesson_cat = Counter(card.get("category") for card in cards
                             if isinstance(card, dict) and card.get("typeCard") == "PAGE")

    # Cards.
    ids, en_seen, rows = set(), {}, defaultdict(list)
    per_cat, per_level = Counter(), Counter()
    have = Counter()
    for i, card in enumerate(cards):
        where = f"card #{i}"
        if not isinstance(card, dict):
            rep.err(where, "not an object")
            continue
        cid = card.get("id")
        if not isinstance(cid, int) or isinstance(cid, bool):
            rep.err(where, "id must be an integer")
            continue
        where = f"card {cid}"
        if cid in ids:
            rep.err(where, "duplicate id")
        ids.add(cid)
        if not 0 < cid < USER_ID_FLOOR:
            rep.err(where, "id outside the content range")
        extra = set(card) - CARD_KEYS
        if extra:
            rep.err(where, f"unknown keys {sorted(extra)}")
        if card.get("typeCard") == "PAGE":
            check_lesson(rep, where, card, by_id, children, level_cats, learnt, meaning)
            continue
        if card.get("category") in bonus_cats:
            # A bonus: one of the tags mem or mature, and the count that unlocks it as its level.
            parts = (card.get("tags") or "").split(",")
            if len(RESERVED_TAGS & set(parts) - {"hidden_page"}) != 1:
                rep.err(where, "a bonus card carries exactly one of the tags mem and mature")
            if not isinstance(card.get("level"), int) or card["level"] < 1:
                rep.err(where, "a bonus card's level is the count that unlocks it (a positive integer)")
            if card.get("typeCard") not in (None, "dialog") or (card.get("typeCard") == "dialog") != card["category"].startswith("dialog_"):
                rep.err(where, "typeCard dialog marks the lines of a bonus dialogue, and only them")
            for k in (learnt, meaning):
                if not isinstance(card.get(k), str) or not card[k].strip():
                    rep.err(where, f"missing {k}")
            continue
        if card.get("typeCard") is not None:
            rep.err(where, "typeCard set: ordinary flashcards leave it null")
        for k in TEXT_KEYS:
            v = card.get(k)
            if v is None:
                continue
            if not isinstance(v, str) or not v.strip():
                rep.err(where, f"{k} must be a non-empty string")
                continue
            check_markup(rep, f"{where} {k}", v)
            check_typography(rep, f"{where} {k}", v, k.endswith("fr"))
        for k in ("en", "fr"):
            if not isinstance(card.get(k), str) or not card[k].strip():
                rep.err(where, f"missing {k}")
            elif not writing_tokens(card[k]):
                rep.err(where, f"{k} gives no writing exercise")
        if ("txt_en" in card) != ("txt_fr" in card):
            rep.err(where, "an example needs its translation (txt_en and txt_fr go together)")
        said = strip_html(card.get(learnt, "")).lower()
        if said in en_seen:
            rep.err(where, f"same {learnt} text as card {en_seen[said]}")
        en_seen[said] = cid

        cat = card.get("category")
        if cat not in by_id:
            rep.err(where, f"category {cat!r} does not exist")
        elif children[cat] or cat in level_cats or cat in SPECIAL_ROOTS:
            rep.err(where, f"category {cat} is not a theme leaf")
        else:
            per_cat[cat] += 1
        level = card.get("level")
        if not isinstance(level, int) or level not in LEVELS:
            rep.err(where, "level must be an integer from 1 to 10")
        else:
            per_level[level] += 1
        speak = card.get("lvlSpeak")
        if speak is not None and (not isinstance(speak, int) or not isinstance(level, int) or not 1 <= speak <= level):
            rep.err(where, "lvlSpeak must be an integer from 1 to the card's level")
        row = card.get("row")
        if not isinstance(row, int) or row < 1:
            rep.err(where, "row must be a positive integer")
        else:
            rows[cat].append(row)

        sound = card.get("sound")
        if sound is not None:
            have["sound"] += 1
            if sound != f"{learnt}_{cid}.mp3":
                rep.err(where, f"sound must be {learnt}_{cid}.mp3 (files are named after the card id)")
        phon = card.get("phon")
        if phon is not None:
            have["phon"] += 1
            if not isinstance(phon, str) or not phon.strip() or re.search(r"[\[\]<>&]|^[\s/]|[\s/]$", phon):
                rep.err(where, "phon must be bare IPA (the screens add the brackets)")
        tags = card.get("tags")
        if tags is not None:
            have["tags"] += 1
            parts = tags.split(",") if isinstance(tags, str) else []
            if not parts or any(not re.fullmatch(r"[a-z0-9_]+", t) for t in parts) or len(set(parts)) != len(parts):
                rep.err(where, f"tags must be distinct lower-case words joined by commas: {tags!r}")
            if RESERVED_TAGS & set(parts):
                rep.err(where, "tags mem, mature and hidden_page belong to bonus and hidden cards")
        if "txt_en" in card:
            have["example"] += 1

    for cat, rs in rows.items():
        if len(set(rs)) != len(rs):
            rep.err(f"category {cat}", "two cards share a row")

    # Course-wide shape.
    n = len([c for c in cards if isinstance(c, dict) and c.get("category") not in bonus_cats])
    leaves_with_cards = [c for c in per_cat if per_cat[c] > 0]
    theme_roots = [cid for cid, c in by_id.items()
                   if c.get("father_cat_id") is None and cid not in SPECIAL_ROOTS and cid not in lesson_roots
                   and cid not in (DIALOG_ROOT, BONUS_ROOT)]
    if n < 400:
        rep.err(path.name, f"only {n} cards (at least 400)")
    if len(leaves_with_cards) < 15:
        rep.err(path.name, f"only {len(leaves_with_cards)} leaf categories with cards (at least 15)")
    if not 3 <= len(theme_roots) <= 5:
        rep.err(path.name, f"{len(theme_roots)} theme roots (3 to 5)")
    for cid in by_id:
        if (cid not in SPECIAL_ROOTS and cid not in level_cats and cid not in bonus_cats and not children[cid]
                and per_cat[cid] == 0 and per_lesson_cat[cid] == 0):
            rep.err(f"category {cid}", "theme leaf without cards")
    for lvl in LEVELS:
        if per_level[lvl] < 2:
            rep.err(path.name, f"level {lvl} has {per_level[lvl]} cards: its level category would not be listed")
        if f"level_{lvl}" not in by_id:
            rep.err(path.name, f"missing category level_{lvl}")
    for what in ("example", "phon", "tags", "sound"):
        if n and have[what] < 0.8 * n:
            rep.err(path.name, f"only {have[what]} of {n} cards have {what}")

    stats = {"cards": n, "categories": len(by_id), "theme roots": len(theme_roots),
             "leaf categories": len(leaves_with_cards), "per level": dict(sorted(per_level.items())),
             "with example": have["example"], "with phon": have["phon"]}
    return rep, stats


def main():
    paths = [Path(a) for a in sys.argv[1:]] or sorted(DEFAULT.parent.glob("tolva_content_*.json"))
    status = 0
    for path in paths:
        rep, stats = validate(path)
        for k, v in stats.items():
            print(f"{k}: {v}")
        if rep.errors:
            for e in rep.errors:
                print("ERROR", e)
            print(f"{len(rep.errors)} problem(s) in {path}")
            status = 1
        else:
            print(f"{path.name}: OK")
    return status


if __name__ == "__main__":
    sys.exit(main())
