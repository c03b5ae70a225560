#!/usr/bin/env python3
"""The dialogues of the shipped course: writes them into the content file and records their lines.

Each dialogue is a category "dialog_<name>" of type "D" under the hidden root "190000"; its lines
are cards in speaking order ("row"), whose "genre" names the side and the speaker ("left Anna",
"right tom") or marks a narrator's comment ("comment"). Every line gets a shipped recording,
spoken by espeak-ng with one voice per speaker, trimmed and normalised with sox, encoded with lame.

Usage (from the repository root):
    python3 tools/content/dialogues.py            # content file and recordings
    python3 tools/content/dialogues.py --no-sound # content file only
"""
import json
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
CONTENT = ROOT / "assets/content/tolva_content_fr_en.json"
SOUNDS = ROOT / "assets/data/assets/sounds/en/sound"

DIALOG_ROOT = {"id": "190000", "name_fr": "Dialogues", "txt_fr": "Des conversations de tous les jours, à écouter puis à apprendre",
               "type": "HIDDEN_DIALOGS", "image": "dialogue", "priority": 6}

# espeak-ng voice and speed of each speaker.
VOICES = {
    "anna": ("en-us+f3", 135),
    "tom": ("en-gb+m3", 135),
    "lucy": ("en-us+f4", 140),
    "woman": ("en-gb+f2", 135),
    "man": ("en-us+m1", 130),
    "comment": ("en-gb+m2", 125),
}

# (id, name, description, level, lines); a line is (genre, English, French).
DIALOGUES = [
    ("cafe", "Au café", "Anna commande un petit-déjeuner", 1, 190100, [
        ("comment", "Anna goes into a small café in the morning.", "Anna entre dans un petit café le matin."),
        ("right Man", "Good morning! What can I get you?", "Bonjour ! Qu'est-ce que je vous sers ?"),
        ("left Anna", "A large coffee with milk, please.", "Un grand café au lait, s'il vous plaît."),
        ("right Man", "Anything to eat with that?", "Quelque chose à manger avec ça ?"),
        ("left Anna", "Yes, a croissant. How much is it?", "Oui, un croissant. C'est combien ?"),
        ("right Man", "That's five pounds twenty.", "Ça fait cinq livres vingt."),
        ("left Anna", "Here you are. Keep the change.", "Tenez. Gardez la monnaie."),
        ("right Man", "Thank you very much. Have a nice day!", "Merci beaucoup. Bonne journée !"),
    ]),
    ("station", "À la gare", "Tom achète un billet de train", 2, 190200, [
        ("comment", "Tom is at the ticket office of a busy station.", "Tom est au guichet d'une gare très fréquentée."),
        ("left Tom", "Hello, I'd like a return ticket to Oxford.", "Bonjour, je voudrais un aller-retour pour Oxford."),
        ("right Woman", "Are you coming back today?", "Vous revenez aujourd'hui ?"),
        ("left Tom", "No, on Sunday evening.", "Non, dimanche soir."),
        ("right Woman", "That's thirty-two pounds, please.", "Ça fait trente-deux livres, s'il vous plaît."),
        ("left Tom", "Which platform does the train leave from?", "De quel quai part le train ?"),
        ("right Woman", "Platform four. It leaves in ten minutes.", "Quai numéro quatre. Il part dans dix minutes."),
        ("left Tom", "Great, thanks for your help!", "Super, merci de votre aide !"),
    ]),
    ("weekend", "Des projets pour le week-end", "Lucy et Tom organisent leur samedi", 3, 190300, [
        ("left Lucy", "Tommy, are you free on Saturday?", "Tommy, tu es libre samedi ?"),
        ("right Tom", "I think so. Why do you ask?", "Je crois. Pourquoi tu demandes ?"),
        ("left Lucy", "Anna wants to go to the seaside. Do you want to come?", "Anna veut aller à la mer. Tu veux venir ?"),
        ("right Tom", "I'd love to! What time are you leaving?", "Avec plaisir ! Vous partez à quelle heure ?"),
        ("left Lucy", "Around nine, if the weather is nice.", "Vers neuf heures, s'il fait beau."),
        ("right Tom", "Perfect. I'll bring some sandwiches.", "Parfait. J'apporterai des sandwichs."),
        ("comment", "On Saturday morning, the sun is shining.", "Le samedi matin, le soleil brille."),
    ]),
]


def content_records(dialogues=None, root=None, learnt="en", meaning="fr", name_key="name_fr", text_key="txt_fr"):
    """Categories and cards of dialogues: lines are (genre, learnt-language text, translation)."""
    dialogues = DIALOGUES if dialogues is None else dialogues
    root = DIALOG_ROOT if root is None else root
    categories, cards = [dict(root, child_count=len(dialogues))], []
    for priority, (key, name, text, level, first_id, lines) in enumerate(dialogues, start=1):
        cat = f"dialog_{key}"
        categories.append({"id": cat, name_key: name, text_key: text, "type": "D", "father_cat_id": root["id"],
                           "image": "dialogue", "priority": priority, "child_count": 0})
        for row, (genre, said, meant) in enumerate(lines, start=1):
            card_id = first_id + row
            cards.append({"id": card_id, "category": cat, "level": level, "row": row, learnt: said, meaning: meant,
                          "genre": genre, "sound": f"{learnt}_{card_id}.mp3", "tags": "dialogue"})
    return categories, cards


def bonus_records(root, packs, dialogue, learnt, meaning, name_key, text_key):
    """The bonus root, its packs of cards tagged "mem" or "mature" (their level is the count that
    unlocks them) and its dialogue, whose lines (typeCard "dialog") unlock together."""
    categories, cards = [dict(root, child_count=len(packs) + 1)], []
    for priority, (cid, name, text, tag, words) in enumerate(packs, start=1):
        categories.append({"id": cid, name_key: name, text_key: text, "father_cat_id": root["id"],
                           "image": "bonus", "priority": priority, "child_count": 0})
        first = int(cid.split("_")[1]) * 10
        for row, (said, meant, level) in enumerate(words, start=1):
            cards.append({"id": first + row, "category": cid, "level": level, "row": row, learnt: said, meaning: meant,
                          "tags": f"bonus,{tag}"})
    key, name, text, level, first_id, lines = dialogue
    categories.append({"id": f"dialog_{key}", name_key: name, text_key: text, "type": "D", "father_cat_id": root["id"],
                       "image": "dialogue", "priority": len(packs) + 1, "child_count": 0})
    for row, (genre, said, meant) in enumerate(lines, start=1):
        card_id = first_id + row
        cards.append({"id": card_id, "category": f"dialog_{key}", "typeCard": "dialog", "level": level, "row": row,
                      learnt: said, meaning: meant, "genre": genre, "sound": f"{learnt}_{card_id}.mp3",
                      "tags": "dialogue,mem"})
    return categories, cards


def dump_content(path, doc):
    """One category or card per line, as the shipped files are written."""
    def line(obj):
        return json.dumps(obj, ensure_ascii=False)
    text = "{\n" + f'  "export_date": {doc["export_date"]},\n'
    text += '  "categories": [\n' + ",\n".join("    " + line(c) for c in doc["categories"]) + "\n  ],\n"
    text += '  "cards": [\n' + ",\n".join("    " + line(c) for c in doc["cards"]) + "\n  ]\n}\n"
    path.write_text(text, encoding="utf-8")


def merge_records(doc, categories, cards):
    """Replaces the records of the same ids, appends the others."""
    ours = {c["id"] for c in categories}
    doc["categories"] = [c for c in doc["categories"] if c["id"] not in ours] + categories
    ids = {c["id"] for c in cards}
    doc["cards"] = [c for c in doc["cards"] if c["id"] not in ids] + cards


def write_content():
    doc = json.loads(CONTENT.read_text(encoding="utf-8"))
    merge_records(doc, *content_records())
    dump_content(CONTENT, doc)


def speaker_of(genre):
    words = [w.lower() for w in genre.split() if w not in ("left", "right")]
    return words[0] if words else "comment"


def record(text, voice, speed, target):
    """One recording: espeak-ng, trimmed and normalised with sox, encoded with lame (32 kb/s mono)."""
    with tempfile.TemporaryDirectory() as tmp:
        raw, trimmed = Path(tmp) / "w.wav", Path(tmp) / "t.wav"
        subprocess.run(["espeak-ng", "-v", voice, "-s", str(speed), "-w", str(raw), text], check=True)
        subprocess.run(["sox", str(raw), "-r", "22050", "-c", "1", str(trimmed), "silence", "1", "0.02", "0.5%",
                        "reverse", "silence", "1", "0.02", "0.5%", "reverse", "pad", "0.05", "0.2", "gain", "-n", "-1"],
                       check=True)
        subprocess.run(["lame", "--quiet", "-b", "32", "-m", "m", str(trimmed), str(target)], check=True)


def write_sounds(cards=None, voices=None, sounds=None, learnt="en"):
    cards = content_records()[1] if cards is None else cards
    voices = VOICES if voices is None else voices
    sounds = SOUNDS if sounds is None else sounds
    sounds.mkdir(parents=True, exist_ok=True)
    for card in cards:
        voice, speed = voices[speaker_of(card["genre"])]
        record(card[learnt], voice, speed, sounds / card["sound"])


def main():
    write_content()
    if "--no-sound" not in sys.argv:
        write_sounds()
    return 0


if __name__ == "__main__":
    sys.exit(main())
