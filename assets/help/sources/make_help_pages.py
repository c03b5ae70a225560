#!/usr/bin/env python3
"""Writes help_pages.json from the texts below (French and English; other interface
languages fall back to English). Run from this folder: python3 sources/make_help_pages.py"""
import json, os

CONTACT = '<p><span class="contactFormButton">contact</span></p>'
RESET = '<p><span class="resetTutorial">reset</span></p>'

PAGES = {
    "140200": {
        "fr": ("Bienvenue dans ton cours", [
            '<h2 id="home">Comment ça marche ?</h2>',
            '<p>Chaque jour, l\'application te propose une <b>prochaine étape</b> : apprendre de nouvelles cartes ou réviser celles qui arrivent à échéance. Suis-la et tu avances à ton rythme en <span class="originalLngName">anglais</span>.</p>',
            '<div class="note">Tu connais déjà <b><span class="nbCardKnown">tes</span></b> cartes, dont <b><span class="nbCardMature">plusieurs</span></b> bien ancrées dans ta mémoire.</div>',
            '<ul><li><b>Apprendre</b> : choisis des cartes, puis mémorise-les en trois étapes.</li><li><b>Réviser</b> : les cartes reviennent juste avant que tu ne les oublies.</li><li><b>Explorer</b> : parcours les thèmes et les leçons du cours.</li></ul>',
            '<p class="teacherShow">Dix minutes par jour valent mieux qu\'une heure le dimanche !</p>',
            '<p>Une question ? Nous lisons tous les messages.</p>', CONTACT,
            '<p>Tu veux revoir les petites bulles d\'explication ?</p>', RESET,
        ]),
        "en": ("Welcome to your course", [
            '<h2 id="home">How does it work?</h2>',
            '<p>Every day the application suggests a <b>next step</b>: learn new cards or review the ones that are due. Follow it and you progress in <span class="originalLngName">English</span> at your own pace.</p>',
            '<div class="note">You already know <b><span class="nbCardKnown">your</span></b> cards, <b><span class="nbCardMature">several</span></b> of them firmly in your memory.</div>',
            '<ul><li><b>Learn</b>: choose cards, then memorise them in three steps.</li><li><b>Review</b>: cards come back just before you would forget them.</li><li><b>Explore</b>: browse the topics and lessons of the course.</li></ul>',
            '<p class="teacherShow">Ten minutes a day beat one hour on Sunday!</p>',
            '<p>A question? We read every message.</p>', CONTACT,
            '<p>Want to see the little explanation bubbles again?</p>', RESET,
        ]),
    },
    "140400": {
        "fr": ("Choisir ses cartes", [
            '<p>Voici les cartes que nous te proposons d\'apprendre maintenant. <b>Décoche</b> celles que tu connais déjà : elles ne te seront plus proposées.</p>',
            '<ol><li>Coche les cartes à apprendre.</li><li>Ajoutes-en d\'autres si tu veux une séance plus longue.</li><li>Appuie sur le bouton en bas pour commencer.</li></ol>',
            '<p class="rule">Le niveau se règle dans les options : commence bas, l\'application s\'adapte à tes réponses.</p>',
        ]),
        "en": ("Choosing your cards", [
            '<p>Here are the cards we suggest you learn now. <b>Untick</b> the ones you already know: they will not be offered again.</p>',
            '<ol><li>Tick the cards to learn.</li><li>Add more if you want a longer session.</li><li>Press the button at the bottom to start.</li></ol>',
            '<p class="rule">The level is set in the options: start low, the application adapts to your answers.</p>',
        ]),
    },
    "140500": {
        "fr": ("Réviser", [
            '<p>Pour chaque carte, essaie de te souvenir de la traduction <i>avant</i> de la retourner, puis dis honnêtement si tu la savais.</p>',
            '<table><tr><td><a class="btn-red">Raté</a></td><td>la carte revient très vite</td></tr><tr><td><a class="btn-orange">Difficile</a></td><td>elle revient bientôt</td></tr><tr><td><a class="btn-yellow">Bien</a></td><td>elle revient dans quelques jours</td></tr><tr><td><a class="btn-green">Facile</a></td><td>elle revient bien plus tard</td></tr></table>',
            '<p class="teacherShow">Se tromper fait partie de l\'apprentissage : c\'est ainsi que la mémoire se renforce.</p>',
        ]),
        "en": ("Reviewing", [
            '<p>For each card, try to remember the translation <i>before</i> turning it over, then say honestly whether you knew it.</p>',
            '<table><tr><td><a class="btn-red">Missed</a></td><td>the card comes back very soon</td></tr><tr><td><a class="btn-orange">Hard</a></td><td>it comes back shortly</td></tr><tr><td><a class="btn-yellow">Good</a></td><td>it comes back in a few days</td></tr><tr><td><a class="btn-green">Easy</a></td><td>it comes back much later</td></tr></table>',
            '<p class="teacherShow">Making mistakes is part of learning: that is how memory grows stronger.</p>',
        ]),
    },
    "815254": {
        "fr": ("Mémoriser", [
            '<p>Écoute le mot, regarde l\'exemple et associe-le à une image mentale. Plus l\'image est drôle, mieux tu t\'en souviendras.</p>',
            '<div class="note">Astuce : répète le mot à voix haute, l\'oreille aide la mémoire.</div>',
        ]),
        "en": ("Memorising", [
            '<p>Listen to the word, look at the example and link it to a mental picture. The funnier the picture, the better you will remember it.</p>',
            '<div class="note">Tip: say the word out loud, your ear helps your memory.</div>',
        ]),
    },
    "815256": {
        "fr": ("Écrire", [
            '<p>Retrouve le mot lettre par lettre. Si tu bloques, l\'indice révèle la lettre suivante.</p>',
            '<p class="rule">Les accents et les majuscules ne comptent pas comme des fautes.</p>',
        ]),
        "en": ("Writing", [
            '<p>Rebuild the word letter by letter. If you are stuck, the hint reveals the next letter.</p>',
            '<p class="rule">Accents and capital letters are not counted as mistakes.</p>',
        ]),
    },
    "815249": {
        "fr": ("Écouter et répéter", [
            '<p>Écoute la phrase, puis enregistre-toi en la répétant. Compare ensuite les deux enregistrements.</p>',
            '<p>Imite le rythme et la mélodie autant que les sons : c\'est ce qui rend ta prononciation naturelle.</p>',
        ]),
        "en": ("Listen and repeat", [
            '<p>Listen to the sentence, then record yourself repeating it. Then compare the two recordings.</p>',
            '<p>Copy the rhythm and the melody as much as the sounds: that is what makes your pronunciation natural.</p>',
        ]),
    },
    "140600": {
        "fr": ("Les dialogues", [
            '<p>Écoute une conversation de la vie courante, puis joue l\'un des rôles. Les répliques s\'affichent au fur et à mesure.</p>',
        ]),
        "en": ("Dialogues", [
            '<p>Listen to an everyday conversation, then play one of the parts. The lines appear as it goes.</p>',
        ]),
    },
    "1642955": {
        "fr": ("Mode mains libres", [
            '<p>Révise en marchant ou en cuisinant : l\'application lit chaque carte, te laisse le temps de répondre, puis donne la traduction.</p>',
            '<p class="rule">Garde l\'écran allumé pendant la séance.</p>',
        ]),
        "en": ("Hands-free mode", [
            '<p>Review while walking or cooking: the application reads each card, leaves you time to answer, then gives the translation.</p>',
            '<p class="rule">Keep the screen on during the session.</p>',
        ]),
    },
    "812662": {
        "fr": ("Ton compte", [
            '<p>Avec un compte, tes progrès sont sauvegardés et tu les retrouves sur tous tes appareils.</p>',
            '<p>Un souci de connexion ?</p>', CONTACT,
        ]),
        "en": ("Your account", [
            '<p>With an account, your progress is saved and you find it on all your devices.</p>',
            '<p>Trouble signing in?</p>', CONTACT,
        ]),
    },
}

out = {pid: {lang: {"title": title, "html": "\n".join(blocks)} for lang, (title, blocks) in langs.items()}
       for pid, langs in PAGES.items()}
here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
with open(os.path.join(here, "help_pages.json"), "w", encoding="utf-8") as f:
    json.dump(out, f, ensure_ascii=False, indent=1)
    f.write("\n")
