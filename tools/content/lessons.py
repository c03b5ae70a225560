#!/usr/bin/env python3
"""Writes the lesson pages of the shipped course into its content file.

A lesson page is a card of type PAGE: "en" holds the page (HTML written for learners whose
language is French, with English examples), "fr" its title. Running the script again replaces
the pages it wrote. Usage: python3 tools/content/lessons.py assets/content/tolva_content_fr_en.json"""
import json, re, sys

LESSONS = [
    {"id": 101900, "category": "101", "tags": "lesson,greetings", "fr": "Leçon : saluer et se présenter", "en": [
        '<h1>Saluer et se présenter</h1>',
        '<p class="teacherShow">En <span class="originalLngName">anglais</span>, une salutation simple et un sourire suffisent souvent !</p>',
        '<h2>Dire bonjour</h2>',
        '<ul><li><b>Hello</b> : le plus courant, à toute heure.</li><li><b>Hi</b> : plus familier, entre amis ou collègues.</li><li><b>Good morning</b> / <b>Good afternoon</b> / <b>Good evening</b> : selon le moment de la journée.</li></ul>',
        '<div class="note"><b>Good night</b> ne sert qu\'à prendre congé le soir, jamais à saluer en arrivant.</div>',
        '<h2>Se présenter</h2>',
        '<table><tr><td><b>My name is Anna.</b></td><td>Je m\'appelle Anna.</td></tr><tr><td><b>I\'m from France.</b></td><td>Je viens de France.</td></tr><tr><td><b>Nice to meet you!</b></td><td>Enchanté(e) !</td></tr></table>',
        '<p class="rule">On répond à <i>How are you?</i> par <i>Fine, thanks!</i> : c\'est une formule, pas une vraie question.</p>',
        '<h2>Les cartes de cette leçon</h2>',
        '<p><span class="cardsWithTag" id="greetings"></span></p>',
        '<p><span class="learnCardsOfPage">Apprendre</span></p>',
    ]},
    {"id": 401900, "category": "401", "tags": "lesson,irregular_verb", "fr": "Leçon : les verbes irréguliers", "en": [
        '<h1 id="home">Les verbes irréguliers</h1>',
        '<p>Au prétérit et au participe passé, la plupart des verbes prennent <b>-ed</b> : <i>work, worked, worked</i>. Les verbes irréguliers ont leurs propres formes, qu\'il faut apprendre par cœur.</p>',
        '<p><a class="btn" href="#2">Voir les plus fréquents</a></p>',
        '<h2>Trois familles pour mémoriser</h2>',
        '<ol><li>Les trois formes identiques : <b>cut, cut, cut</b> ; <b>put, put, put</b>.</li><li>Deux formes identiques : <b>buy, bought, bought</b> ; <b>sleep, slept, slept</b>.</li><li>Trois formes différentes : <b>go, went, gone</b> ; <b>see, saw, seen</b>.</li></ol>',
        '<div class="note">Le prétérit sert pour un moment passé précis : <i>I <b>went</b> to London last year.</i></div>',
        '<h2 id="2">Les plus fréquents</h2>',
        '<table><tr><th><b>Base</b></th><th><b>Prétérit</b></th><th><b>Participe</b></th></tr><tr><td>be</td><td>was / were</td><td>been</td></tr><tr><td>have</td><td>had</td><td>had</td></tr><tr><td>do</td><td>did</td><td>done</td></tr><tr><td>make</td><td>made</td><td>made</td></tr><tr><td>take</td><td>took</td><td>taken</td></tr></table>',
        '<p class="rule">Le participe passé s\'emploie avec <b>have</b> : <i>I have <b>taken</b> the bus.</i></p>',
        '<p><span class="cardsWithTag" id="irregular_verb"></span></p>',
        '<p><span class="learnCardsOfPage">Apprendre</span></p>',
        '<p><a class="btn" href="#home">Revenir en haut</a></p>',
    ]},
    {"id": 405900, "category": "405", "tags": "lesson,false_friend", "fr": "Leçon : les faux amis", "en": [
        '<h1>Les faux amis</h1>',
        '<p>Certains mots anglais ressemblent à des mots français mais n\'ont <span class="important">pas du tout</span> le même sens.</p>',
        '<table><tr><td><b>actually</b></td><td>en fait (et non « actuellement », qui se dit <i>currently</i>)</td></tr><tr><td><b>library</b></td><td>bibliothèque (une librairie est un <i>bookshop</i>)</td></tr><tr><td><b>sensible</b></td><td>raisonnable (sensible se dit <i>sensitive</i>)</td></tr><tr><td><b>eventually</b></td><td>finalement (éventuellement se dit <i>possibly</i>)</td></tr></table>',
        '<p>Retiens surtout : <span class="highlighted">a library lends books, a bookshop sells them</span>.</p>',
        '<p class="teacherShow">Quand un mot te semble trop facile, vérifie-le : c\'est peut-être un faux ami !</p>',
        '<p><span class="cardsWithTag" id="false_friend"></span></p>',
        '<p><span class="learnCardsOfPage">Apprendre</span></p>',
    ]},
]


def main(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    lines = [l for l in text.split("\n") if '"typeCard": "PAGE"' not in l]
    # The card lines end the "cards" array: insert after its last element.
    end = max(i for i, l in enumerate(lines) if l.startswith('    {"id": '))
    if not lines[end].endswith(","):
        lines[end] += ","
    new = []
    for lesson in LESSONS:
        card = {"id": lesson["id"], "category": lesson["category"], "typeCard": "PAGE",
                "en": "".join(lesson["en"]), "fr": lesson["fr"], "tags": lesson["tags"]}
        new.append("    " + json.dumps(card, ensure_ascii=False) + ",")
    new[-1] = new[-1].rstrip(",")
    lines[end + 1:end + 1] = new
    out = "\n".join(lines)
    json.loads(out)
    with open(path, "w", encoding="utf-8") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1])
