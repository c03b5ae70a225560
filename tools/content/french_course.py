#!/usr/bin/env python3
"""The shipped course for English speakers learning French: writes its content file and records
its dialogues and first greetings.

Built like the English course: themes of cards (french_words.txt), the level folder, the
learner's folder, lesson pages (a root lesson category holding the page that "Why so many?"
opens, and lessons inside themes), dialogues under the hidden root "190000", and bonus packs
under "bonus_130000" (cards tagged "mem" or "mature", whose level is the count that unlocks
them, and a dialogue pack). In this course "fr" holds the learnt text and "en" its meaning; a
lesson page holds its HTML in "fr" and its title in "en".

Usage (from the repository root):
    python3 tools/content/french_course.py            # content file and recordings
    python3 tools/content/french_course.py --no-sound # content file only
"""
import sys
from pathlib import Path

from dialogues import bonus_records, content_records, dump_content, record, speaker_of

ROOT = Path(__file__).resolve().parents[2]
WORDS = Path(__file__).resolve().parent / "french_words.txt"
CONTENT = ROOT / "assets/content/tolva_content_en_fr.json"
SOUNDS = ROOT / "assets/data/assets/sounds/fr/sound"
EXPORT_DATE = 1796860800000

# (id, name, description, icon, father, priority)
THEMES = [
    ("100", "The basics", "First words to introduce yourself, count, tell the time and make yourself understood", "bases", None, 1),
    ("200", "Everyday life", "Family, health, home, meals, work, shopping, feelings and free time", "personnes", None, 2),
    ("300", "Travel and going out", "Travelling, getting around, finding your way, eating out, the weather and nature", "tourisme", None, 3),
    ("400", "Grammar", "Key verbs, reflexive verbs, prepositions, tenses, false friends, idioms and linking words", "grammaire", None, 4),
    ("101", "Greetings and politeness", "Saying hello, goodbye, thank you and sorry", "conversation", "100", 1),
    ("102", "Numbers", "Counting, giving your age, first and last", "bases", "100", 2),
    ("103", "Days, months and seasons", "The calendar and the seasons", "temps", "100", 3),
    ("104", "Time", "Telling the time and saying when", "temps", "100", 4),
    ("105", "Colours", "Colours, light and dark", "bases", "100", 5),
    ("106", "Common adjectives", "Big, small, good, bad and the other everyday adjectives", "bases", "100", 6),
    ("107", "Questions and little words", "Who, what, where, and the words that hold sentences together", "bases", "100", 7),
    ("108", "Communicating", "Speaking, understanding and asking for help with the language", "conversation", "100", 8),
    ("201", "Family and people", "Family members, friends and neighbours", "personnes", "200", 1),
    ("202", "Body and health", "The body, feeling ill and seeing a doctor", "urgences", "200", 2),
    ("203", "The home", "Rooms, furniture and housework", "seloger", "200", 3),
    ("204", "Food and drink", "Meals, ingredients and drinks", "senourrir", "200", 4),
    ("205", "Work and studies", "The office, school and university", "telecom", "200", 5),
    ("206", "Shopping and money", "Shops, prices, clothes and paying", "achat", "200", 6),
    ("207", "Feelings and character", "Moods, emotions and personality", "social", "200", 7),
    ("208", "Free time", "Sport, music, films and going out", "loisirs", "200", 8),
    ("209", "Going further", "Words to talk about life, ideas and the world", "new", "200", 9),
    ("301", "Travelling", "Holidays, hotels and sightseeing", "tourisme", "300", 1),
    ("302", "Transport", "Trains, buses, planes and cars", "transport", "300", 2),
    ("303", "In town", "Finding your way and the places of a town", "transport", "300", 3),
    ("304", "At the restaurant", "Ordering, the menu and the bill", "senourrir", "300", 4),
    ("305", "The weather", "Sun, rain, snow and the forecast", "temps", "300", 5),
    ("306", "Nature and animals", "Landscapes, plants and animals", "loisirs", "300", 6),
    ("307", "Emergencies", "Asking for help, accidents and the police", "urgences", "300", 7),
    ("401", "Key verbs", "The verbs you use every day", "grammaire", "400", 1),
    ("402", "Reflexive verbs", "Verbs with se: se lever, s'habiller, se tromper...", "grammaire", "400", 2),
    ("403", "Prepositions", "À, de, en, dans, chez and the others", "grammaire", "400", 3),
    ("404", "Tenses and structures", "The past, the future, the conditional and negation", "grammaire", "400", 4),
    ("405", "False friends", "French words that look English but mean something else", "grammaire", "400", 5),
    ("406", "Idioms", "Everyday expressions that say more than their words", "grammaire", "400", 6),
    ("407", "Linking words", "So, then, however, although...", "grammaire", "400", 7),
]

LEVEL_FOLDER = {"id": "userCat_140020", "name_en": "By level", "txt_en": "Every card of the course, sorted by level",
                "image": "stack", "priority": -1}
USER_FOLDER = {"id": "userCat_800", "name_en": "My cards", "txt_en": "The cards and categories you create",
               "image": "liste", "priority": 5, "child_count": 0}
LESSON_ROOT = {"id": "150000", "name_en": "Lessons", "txt_en": "Short pages to understand before you learn",
               "type": "LESSON", "image": "lecon", "priority": 6}
DIALOG_ROOT = {"id": "190000", "name_en": "Dialogues", "txt_en": "Everyday conversations to listen to, then learn",
               "type": "HIDDEN_DIALOGS", "image": "dialogue", "priority": 7}
BONUS_ROOT = {"id": "bonus_130000", "name_en": "Bonus", "txt_en": "Cards you unlock as you learn",
              "image": "bonus", "priority": 8}

# espeak-ng voice and speed of each speaker.
VOICES = {
    "léa": ("fr-fr+f3", 140),
    "hugo": ("fr-fr+m3", 140),
    "camille": ("fr-fr+f4", 145),
    "woman": ("fr-fr+f2", 140),
    "man": ("fr-fr+m1", 135),
    "comment": ("fr-fr+m2", 130),
    "narrator": ("fr-fr+m2", 130),
}

# (key, name, description, level, first id, lines); a line is (genre, French, English).
DIALOGUES = [
    ("boulangerie", "At the bakery", "Léa buys bread and croissants", 1, 190100, [
        ("comment", "Léa entre dans une boulangerie du quartier.", "Léa goes into a local bakery."),
        ("right Woman", "Bonjour madame, qu'est-ce que je vous sers ?", "Good morning, what can I get you?"),
        ("left Léa", "Bonjour ! Une baguette et deux croissants, s'il vous plaît.", "Good morning! A baguette and two croissants, please."),
        ("right Woman", "Avec ceci ?", "Anything else?"),
        ("left Léa", "C'est tout, merci. Ça fait combien ?", "That's all, thanks. How much is that?"),
        ("right Woman", "Trois euros vingt, s'il vous plaît.", "Three euros twenty, please."),
        ("left Léa", "Voilà. Bonne journée !", "Here you are. Have a nice day!"),
        ("right Woman", "Merci, à vous aussi !", "Thank you, you too!"),
    ]),
    ("gare", "At the station", "Hugo buys a train ticket", 2, 190200, [
        ("comment", "Hugo est au guichet de la gare de Lyon.", "Hugo is at the ticket office of the Gare de Lyon."),
        ("left Hugo", "Bonjour, je voudrais un aller-retour pour Dijon.", "Hello, I'd like a return ticket to Dijon."),
        ("right Woman", "Vous partez quand ?", "When are you leaving?"),
        ("left Hugo", "Demain matin, et je reviens dimanche soir.", "Tomorrow morning, and I'm coming back on Sunday evening."),
        ("right Woman", "Ça fait quarante-deux euros.", "That's forty-two euros."),
        ("left Hugo", "Le train part de quel quai ?", "Which platform does the train leave from?"),
        ("right Woman", "Du quai numéro sept, à huit heures dix.", "From platform seven, at ten past eight."),
        ("left Hugo", "Parfait, merci beaucoup !", "Perfect, thank you very much!"),
    ]),
    ("weekend", "Weekend plans", "Camille and Hugo plan their Saturday", 3, 190300, [
        ("left Camille", "Hugo, tu es libre samedi ?", "Hugo, are you free on Saturday?"),
        ("right Hugo", "Je crois. Pourquoi ?", "I think so. Why?"),
        ("left Camille", "Léa veut aller à la plage. Tu viens avec nous ?", "Léa wants to go to the beach. Are you coming with us?"),
        ("right Hugo", "Avec plaisir ! Vous partez à quelle heure ?", "I'd love to! What time are you leaving?"),
        ("left Camille", "Vers neuf heures, s'il fait beau.", "Around nine, if the weather is nice."),
        ("right Hugo", "Super, j'apporte des sandwichs.", "Great, I'll bring some sandwiches."),
        ("comment", "Le samedi matin, le soleil brille.", "On Saturday morning, the sun is shining."),
    ]),
]

# The bonus dialogue: unlocked with all its lines at once.
BONUS_DIALOGUE = ("bonus_marche", "At the market", "Léa haggles at a flea market", 150, 131300, [
    ("left Léa", "Bonjour monsieur, combien coûte cette lampe ?", "Hello, how much is this lamp?"),
    ("right Man", "Trente euros, elle est ancienne.", "Thirty euros, it's old."),
    ("left Léa", "C'est un peu cher. Vingt euros ?", "That's a bit expensive. Twenty euros?"),
    ("right Man", "Vingt-cinq, et je vous fais un paquet cadeau.", "Twenty-five, and I'll gift-wrap it for you."),
    ("left Léa", "D'accord, marché conclu !", "OK, it's a deal!"),
])

# Bonus packs: (id, name, description, tag, cards); a card is (French, English, level to reach).
BONUS_PACKS = [
    ("bonus_130100", "French proverbs", "Proverbs unlocked by the number of cards you know", "mem", [
        ("Petit à petit, l'oiseau fait son nid.", "Little by little, the bird builds its nest.", 10),
        ("Qui vivra verra.", "Time will tell.", 25),
        ("L'habit ne fait pas le moine.", "Don't judge a book by its cover.", 50),
        ("Mieux vaut tard que jamais.", "Better late than never.", 75),
        ("Après la pluie, le beau temps.", "Every cloud has a silver lining.", 100),
        ("Quand on veut, on peut.", "Where there's a will, there's a way.", 200),
        ("Il ne faut pas vendre la peau de l'ours avant de l'avoir tué.", "Don't count your chickens before they hatch.", 300),
        ("Les chiens ne font pas des chats.", "The apple doesn't fall far from the tree.", 500),
    ]),
    ("bonus_130200", "Everyday slang", "Casual words unlocked by the cards you master", "mature", [
        ("le boulot", "work, the job (casual)", 5),
        ("bosser", "to work (casual)", 15),
        ("la bouffe", "food, grub", 30),
        ("un truc", "a thing, a whatsit", 50),
        ("génial", "great, brilliant", 80),
        ("c'est nul", "it's rubbish", 120),
        ("le fric", "money, cash", 200),
    ]),
]

# Lesson pages: (id, category, tags, title, HTML parts). 1646875 is the page that the home's
# "Why so many?" opens.
LESSONS = [
    (1646875, "150000", "lesson,catch_up", "Catching up on your reviews", [
        '<h1>Catching up on your reviews</h1>',
        '<p>After a few days away, your cards pile up. That is normal: each card comes back when your memory needs it, '
        'and a break moves many of them to the same day.</p>',
        '<h2>How to catch up</h2>',
        '<ol><li>Do <b>one session a day</b> rather than everything at once.</li>'
        '<li>Learn <b>no new cards</b> until the pile is back to normal.</li>'
        '<li>Be honest with your answers: a card you forgot comes back sooner, and that is how you remember it.</li></ol>',
        '<div class="note">Missing a few days costs less than you think: most cards you knew are still there.</div>',
        '<p class="teacherShow">A little every day beats a lot once a week!</p>',
    ]),
    (150002, "150000", "lesson,pronunciation", "French pronunciation in five rules", [
        '<h1>French pronunciation in five rules</h1>',
        '<ol><li>The final consonant is usually silent: <i>peti<b>t</b></i>, <i>Pari<b>s</b></i>.</li>'
        '<li><b>-er</b> at the end of a verb sounds like <i>é</i>: <i>parler</i>.</li>'
        '<li>Nasal vowels: <i>on</i>, <i>an</i>, <i>in</i> are said through the nose: <i>bonjour</i>, <i>enfant</i>, <i>vin</i>.</li>'
        '<li>The <b>r</b> is made at the back of the throat.</li>'
        '<li>Liaison: a silent consonant is heard before a vowel: <i>les‿amis</i>.</li></ol>',
        '<p class="rule">The stress always falls on the last syllable of a group of words.</p>',
    ]),
    (101900, "101", "lesson,greetings", "Lesson: greetings and introductions", [
        '<h1>Greetings and introductions</h1>',
        '<p class="teacherShow">In <span class="originalLngName">French</span>, you always say <i>bonjour</i> when you walk into a shop!</p>',
        '<h2>Saying hello</h2>',
        '<ul><li><b>Bonjour</b>: the everyday hello, until the evening.</li><li><b>Salut</b>: between friends, for hello and goodbye.</li>'
        '<li><b>Bonsoir</b>: from the evening on.</li></ul>',
        '<div class="note"><b>Tu</b> is for friends, family and children; <b>vous</b> is for everyone else, and for several people.</div>',
        '<h2>Introducing yourself</h2>',
        "<table><tr><td><b>Je m'appelle Emma.</b></td><td>My name is Emma.</td></tr><tr><td><b>Je suis anglaise.</b></td><td>I'm English.</td></tr>"
        '<tr><td><b>Enchanté(e) !</b></td><td>Nice to meet you!</td></tr></table>',
        '<h2>The cards of this lesson</h2>',
        '<p><span class="cardsWithTag" id="greetings"></span></p>',
        '<p><span class="learnCardsOfPage">Learn</span></p>',
    ]),
    (402900, "402", "lesson,pronominal", "Lesson: reflexive verbs", [
        '<h1 id="home">Reflexive verbs</h1>',
        '<p>Some verbs come with a pronoun that points back to the subject: <i>je <b>me</b> lève</i>, <i>tu <b>te</b> lèves</i>, '
        '<i>il <b>se</b> lève</i>.</p>',
        '<table><tr><th><b>Pronoun</b></th><th><b>Example</b></th></tr><tr><td>je me</td><td>je me lave</td></tr>'
        '<tr><td>tu te</td><td>tu te laves</td></tr><tr><td>il / elle se</td><td>elle se lave</td></tr>'
        '<tr><td>nous nous</td><td>nous nous lavons</td></tr><tr><td>vous vous</td><td>vous vous lavez</td></tr>'
        '<tr><td>ils / elles se</td><td>ils se lavent</td></tr></table>',
        '<p class="rule">In the past they take <b>être</b>: <i>je me suis levé</i>.</p>',
        '<p><span class="cardsWithTag" id="pronominal"></span></p>',
        '<p><span class="learnCardsOfPage">Learn</span></p>',
        '<p><a class="btn" href="#home">Back to the top</a></p>',
    ]),
    (405900, "405", "lesson,falsefriends", "Lesson: false friends", [
        '<h1>False friends</h1>',
        '<p>Some French words look like English ones but mean <span class="important">something else entirely</span>.</p>',
        '<table><tr><td><b>actuellement</b></td><td>currently (actually is <i>en fait</i>)</td></tr>'
        '<tr><td><b>la librairie</b></td><td>the bookshop (a library is <i>une bibliothèque</i>)</td></tr>'
        '<tr><td><b>sensible</b></td><td>sensitive (sensible is <i>raisonnable</i>)</td></tr></table>',
        '<p>Remember: <span class="highlighted">on emprunte à la bibliothèque, on achète à la librairie</span>.</p>',
        '<p><span class="cardsWithTag" id="falsefriends"></span></p>',
        '<p><span class="learnCardsOfPage">Learn</span></p>',
    ]),
]

# The first greetings have shipped recordings, as in the English course.
RECORDED_WORDS = 8


def read_words():
    """(category, tag, [(fr, en, level, phon, txt_fr, txt_en, pos)]) in the file's order."""
    themes, current = [], None
    for number, line in enumerate(WORDS.read_text(encoding="utf-8").splitlines(), start=1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        if line.startswith("@"):
            category, tag = line[1:].split()
            current = (category, tag, [])
            themes.append(current)
            continue
        fields = [f.strip() for f in line.split(" | ")]
        if len(fields) != 7 or current is None:
            sys.exit(f"{WORDS.name}:{number}: seven fields after a category line expected")
        fields[2] = int(fields[2])
        current[2].append(tuple(fields))
    return themes


def build():
    categories = [dict(LEVEL_FOLDER, child_count=10)]
    children = {}
    for cid, name, text, icon, father, priority in THEMES:
        if father:
            children[father] = children.get(father, 0) + 1
    for cid, name, text, icon, father, priority in THEMES:
        category = {"id": cid, "name_en": name, "txt_en": text}
        if father:
            category["father_cat_id"] = father
        category.update({"image": icon, "priority": priority, "child_count": children.get(cid, 0)})
        categories.append(category)
        if cid == "400":
            categories.append(USER_FOLDER)
    for level in range(1, 11):
        categories.append({"id": f"level_{level}", "name_en": f"Level {level}", "father_cat_id": LEVEL_FOLDER["id"],
                           "priority": level, "child_count": 0})
    categories.append(dict(LESSON_ROOT, child_count=0))

    cards = []
    rows = {}
    for category, tag, words in read_words():
        # A category may come back later in the file: its rows go on.
        for row, (fr, en, level, phon, txt_fr, txt_en, pos) in enumerate(words, start=rows.get(category, 0) + 1):
            rows[category] = row
            card_id = int(category) * 1000 + row
            cards.append({"id": card_id, "category": category, "level": level, "row": row, "fr": fr, "en": en,
                          "txt_fr": txt_fr, "txt_en": txt_en, "phon": phon, "sound": f"fr_{card_id}.mp3",
                          "tags": f"{tag},{pos}"})
    for card_id, category, tags, title, parts in LESSONS:
        cards.append({"id": card_id, "category": category, "typeCard": "PAGE", "fr": "".join(parts), "en": title,
                      "tags": tags})

    dialog_categories, dialog_cards = content_records(DIALOGUES, DIALOG_ROOT, learnt="fr", meaning="en",
                                                      name_key="name_en", text_key="txt_en")
    categories += dialog_categories
    cards += dialog_cards

    bonus_categories, bonus_cards = bonus_records(BONUS_ROOT, BONUS_PACKS, BONUS_DIALOGUE, "fr", "en", "name_en", "txt_en")
    categories += bonus_categories
    cards += bonus_cards
    return {"export_date": EXPORT_DATE, "categories": categories, "cards": cards}


def write_sounds(doc):
    SOUNDS.mkdir(parents=True, exist_ok=True)
    recorded = [c for c in doc["cards"] if c.get("genre")]
    recorded += [c for c in doc["cards"] if c.get("category") == "101" and "typeCard" not in c][:RECORDED_WORDS]
    for card in recorded:
        voice, speed = VOICES[speaker_of(card.get("genre", "narrator"))]
        record(card["fr"], voice, speed, SOUNDS / card["sound"])


def main():
    doc = build()
    dump_content(CONTENT, doc)
    if "--no-sound" not in sys.argv:
        write_sounds(doc)
    return 0


if __name__ == "__main__":
    sys.exit(main())
