#!/usr/bin/env python3
"""The lesson root and the bonus packs of the shipped English course (for French speakers).

Writes into the content file, replacing what it wrote before: the root lesson category "150000"
(type LESSON) with the page that the home's "Why so many?" opens (card 1646875) and a page on
English pronunciation; the bonus root "bonus_130000" with two packs of cards tagged "mem" or
"mature" (their level is the count that unlocks them) and a dialogue pack, whose lines are
recorded as the other dialogues are.

Usage (from the repository root):
    python3 tools/content/english_extras.py            # content file and recordings
    python3 tools/content/english_extras.py --no-sound # content file only
"""
import json
import sys

from dialogues import CONTENT, SOUNDS, VOICES, bonus_records, dump_content, merge_records, record, speaker_of

LESSON_ROOT = {"id": "150000", "name_fr": "Leçons", "txt_fr": "Des pages courtes pour comprendre avant d'apprendre",
               "type": "LESSON", "image": "lecon", "priority": 7, "child_count": 0}
BONUS_ROOT = {"id": "bonus_130000", "name_fr": "Bonus", "txt_fr": "Des cartes à débloquer en progressant",
              "image": "bonus", "priority": 8}

LESSONS = [
    (1646875, "lesson,catch_up", "Rattraper son retard", [
        '<h1>Rattraper son retard</h1>',
        "<p>Après quelques jours d'absence, les cartes s'accumulent. C'est normal : chaque carte revient quand ta mémoire "
        "en a besoin, et une pause en fait revenir beaucoup le même jour.</p>",
        '<h2>Comment rattraper</h2>',
        '<ol><li>Fais <b>une séance par jour</b> plutôt que tout d\'un coup.</li>'
        "<li>N'apprends <b>pas de nouvelles cartes</b> tant que la pile n'est pas revenue à la normale.</li>"
        '<li>Réponds honnêtement : une carte oubliée revient plus tôt, et c\'est ainsi qu\'on la retient.</li></ol>',
        "<div class=\"note\">Manquer quelques jours coûte moins qu'on ne le croit : la plupart des cartes connues sont toujours là.</div>",
        '<p class="teacherShow">Un peu chaque jour vaut mieux que beaucoup une fois par semaine !</p>',
    ]),
    (150002, "lesson,pronunciation", "La prononciation de l'anglais en cinq règles", [
        "<h1>La prononciation de l'anglais en cinq règles</h1>",
        '<ol><li>Le <b>h</b> se prononce, en soufflant : <i>hello</i>, <i>house</i>.</li>'
        '<li>Le <b>th</b> se dit la langue entre les dents : <i>think</i>, <i>this</i>.</li>'
        "<li>L'accent tombe sur une syllabe précise du mot : <i>PHOtograph</i>, <i>phoTOgraphy</i>.</li>"
        '<li>Les voyelles longues et courtes changent le sens : <i>ship</i> / <i>sheep</i>.</li>'
        '<li>Le <b>-ed</b> du passé se dit <i>t</i>, <i>d</i> ou <i>id</i> : <i>worked</i>, <i>played</i>, <i>wanted</i>.</li></ol>',
        '<p class="rule">Écoute et répète les enregistrements des cartes : ton oreille fera le reste.</p>',
    ]),
]

# (id, name, description, tag, cards); a card is (English, French, level to reach).
BONUS_PACKS = [
    ("bonus_130100", "Proverbes anglais", "Des proverbes débloqués par le nombre de cartes connues", "mem", [
        ("Better late than never.", "Mieux vaut tard que jamais.", 10),
        ("Practice makes perfect.", "C'est en forgeant qu'on devient forgeron.", 25),
        ("Don't judge a book by its cover.", "L'habit ne fait pas le moine.", 50),
        ("Every cloud has a silver lining.", "À quelque chose malheur est bon.", 75),
        ("When in Rome, do as the Romans do.", "À Rome, fais comme les Romains.", 100),
        ("Where there's a will, there's a way.", "Quand on veut, on peut.", 200),
        ("Don't count your chickens before they hatch.", "Il ne faut pas vendre la peau de l'ours avant de l'avoir tué.", 300),
        ("The early bird catches the worm.", "Le monde appartient à ceux qui se lèvent tôt.", 500),
    ]),
    ("bonus_130200", "Expressions de tous les jours", "Des expressions familières débloquées par les cartes maîtrisées", "mature", [
        ("no worries", "pas de souci", 5),
        ("fair enough", "c'est juste, d'accord", 15),
        ("I'm knackered", "je suis crevé", 30),
        ("it's a piece of cake", "c'est du gâteau", 50),
        ("to hit the road", "se mettre en route", 80),
        ("to call it a day", "s'arrêter là pour aujourd'hui", 120),
        ("to be over the moon", "être aux anges", 200),
    ]),
]

BONUS_DIALOGUE = ("bonus_party", "Une fête surprise", "Tom et Lucy préparent l'anniversaire d'Anna", 150, 131300, [
    ("left Lucy", "Tom, did you buy the cake for Anna?", "Tom, tu as acheté le gâteau pour Anna ?"),
    ("right Tom", "Yes, it's hidden in the kitchen.", "Oui, il est caché dans la cuisine."),
    ("left Lucy", "Great! Everyone arrives at seven.", "Super ! Tout le monde arrive à sept heures."),
    ("right Tom", "Shh, I can hear her at the door!", "Chut, je l'entends à la porte !"),
    ("left Lucy", "Surprise! Happy birthday, Anna!", "Surprise ! Joyeux anniversaire, Anna !"),
])


def records():
    categories, cards = bonus_records(BONUS_ROOT, BONUS_PACKS, BONUS_DIALOGUE, "en", "fr", "name_fr", "txt_fr")
    cards = [{"id": card_id, "category": LESSON_ROOT["id"], "typeCard": "PAGE", "en": "".join(parts), "fr": title, "tags": tags}
             for card_id, tags, title, parts in LESSONS] + cards
    return [LESSON_ROOT] + categories, cards


def main():
    doc = json.loads(CONTENT.read_text(encoding="utf-8"))
    categories, cards = records()
    merge_records(doc, categories, cards)
    dump_content(CONTENT, doc)
    if "--no-sound" not in sys.argv:
        SOUNDS.mkdir(parents=True, exist_ok=True)
        for card in cards:
            if card.get("genre"):
                voice, speed = VOICES[speaker_of(card["genre"])]
                record(card["en"], voice, speed, SOUNDS / card["sound"])
    return 0


if __name__ == "__main__":
    sys.exit(main())
