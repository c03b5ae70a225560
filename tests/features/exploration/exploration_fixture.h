/*
 * Builds a fixed course for the exploration tests on top of SessionTest: a category tree with
 * hidden kinds, an alias, a level folder and a learner category, twenty cards of assorted levels,
 * tags and types, and card stats relative to the fixture clock. addCategory and addCard insert
 * rows with bound parameters, and buildCourse calls them in a fixed order so that the ids and
 * priorities match the orders the tests expect. buildCourse uses the database and the clock, so
 * tests call it after SetUp. The idsOf overloads reduce query results to ordered id lists for
 * comparison.
 */
#pragma once

// A small course for the exploration queries: a category tree with hidden kinds, a level folder
// and a pack alias; cards of every kind (lesson pages, bonus cards, a hidden page, a wizard
// card); and learning states for the useful lists.

#include "features/learning_screens/session_fixture.h"

#include <QStringList>

namespace tolva::test {

class ExplorationTest : public SessionTest {
protected:
    // The name is always "name " plus the id, which lets tests check for example "name 12".
    void addCategory(const QString &id, std::optional<QString> type, std::optional<QString> father, std::optional<qint64> priority)
    {
        exec(QStringLiteral("INSERT INTO category (id, name, type, father_cat_id, priority) VALUES (?, ?, ?, ?, ?)"),
             {id, QStringLiteral("name ") + id, type, father, priority});
    }

    // The trailing members default to nullopt, so a brace list can stop after translation or after
    // any later member.
    struct Card {
        qint64 id;
        QString category;
        std::optional<qint64> level;
        QString original;
        QString translation;
        std::optional<QString> tags = std::nullopt;
        std::optional<QString> typeCard = std::nullopt;
        std::optional<QString> genre = std::nullopt;
        std::optional<qint64> lvlSpeak = std::nullopt;
        std::optional<qint64> row = std::nullopt;
    };

    void addCard(const Card &c)
    {
        // "row" is quoted because ROW is an SQL keyword.
        exec(QStringLiteral("INSERT INTO card (id, category, level, original, translation, tags, typeCard, genre, lvlSpeak, \"row\") "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {c.id, c.category, c.level, c.original, c.translation, c.tags, c.typeCard, c.genre, c.lvlSpeak, c.row});
    }

    void buildCourse()
    {
        // Top level: 11 (priority 1), then 10 and 12 (priority 2, by id), the level folder; the
        // hidden kinds and 789937 are not listed.
        addCategory(QStringLiteral("10"), std::nullopt, std::nullopt, 2);
        addCategory(QStringLiteral("11"), QStringLiteral("THEME"), std::nullopt, 1);
        addCategory(QStringLiteral("12"), std::nullopt, std::nullopt, 2);
        addCategory(QStringLiteral("h1"), QStringLiteral("X_HIDDEN"), std::nullopt, 0);
        addCategory(QStringLiteral("p1"), QStringLiteral("PACK_PREMIUM"), std::nullopt, 0);
        addCategory(QStringLiteral("pp"), QStringLiteral("PROMO_PACK"), std::nullopt, 0);
        addCategory(QStringLiteral("789937"), std::nullopt, std::nullopt, 0);
        // The level folder has priority 5, so it comes last among the listed roots. The loop below
        // gives it three level children whose priority equals their level.
        addCategory(QStringLiteral("userCat_140020"), QStringLiteral("LEVELS"), std::nullopt, 5);
        // Children of 10: an alias that exists itself, its target, a hidden one.
        addCategory(QStringLiteral("pack_13"), std::nullopt, QStringLiteral("10"), 1);
        addCategory(QStringLiteral("13"), std::nullopt, QStringLiteral("10"), 2);
        addCategory(QStringLiteral("14"), QStringLiteral("HIDDEN"), QStringLiteral("10"), 3);
        for (int level = 1; level <= 3; ++level)
            addCategory(QStringLiteral("level_%1").arg(level), std::nullopt, QStringLiteral("userCat_140020"), level);
        // A learner category with id 1 under userCat_800. The repository tests expect it as
        // "90000001" through the unified view.
        exec(QStringLiteral("INSERT INTO user_category (id, name, father_cat_id) VALUES (1, 'Mine', 'userCat_800')"));

        const QString c11 = QStringLiteral("11"), c12 = QStringLiteral("12"), c13 = QStringLiteral("13");
        addCard({1, c12, 2, QStringLiteral("pomme"), QStringLiteral("apple")});
        addCard({2, c12, 1, QStringLiteral("pâté"), QStringLiteral("pate")});
        addCard({3, c12, std::nullopt, QStringLiteral("Lesson pâte"), QStringLiteral("Lesson"), std::nullopt, QStringLiteral("PAGE")});
        // Card 4 is tagged hidden_page, so the category lists drop it. Card 5 carries "mem", which
        // the ExploreCard test treats as a locked bonus tag.
        addCard({4, c12, 1, QStringLiteral("caché"), QStringLiteral("hidden"), QStringLiteral("x,hidden_page")});
        addCard({5, c12, 3, QStringLiteral("pâte bonus"), QStringLiteral("bonus"), QStringLiteral("grammar,mem")});
        addCard({6, c12, std::nullopt, QStringLiteral("été"), QStringLiteral("summer")});
        addCard({7, c13, 1, QStringLiteral("aller"), QStringLiteral("go")});
        addCard({8, c13, 1, QStringLiteral("venir"), QStringLiteral("come")});
        addCard({9, c13, 1, QStringLiteral("voir"), QStringLiteral("see")});
        // The ninth value is lvlSpeak, so card 10 is at level 3 but at level 1 for the speak
        // objective.
        addCard({10, c11, 3, QStringLiteral("dire"), QStringLiteral("say"), std::nullopt, std::nullopt, std::nullopt, 1});
        addCard({11, c11, 3, QStringLiteral("faire"), QStringLiteral("do")});
        // The eighth value is genre. START_WIZARD marks the wizard card that the level lists leave
        // out.
        addCard({12, c11, 2, QStringLiteral("bienvenue"), QStringLiteral("welcome"), std::nullopt, std::nullopt, QStringLiteral("START_WIZARD")});
        addCard({13, c11, 0, QStringLiteral("la pâte à crêpes"), QStringLiteral("batter")});
        // Found by the query "ab cd" only through the percent sign of its escape acting as a
        // wildcard.
        addCard({14, c11, 4, QStringLiteral("ab x20cd"), QStringLiteral("odd")});
        addCard({15, c11, 4, QStringLiteral("alpha"), QStringLiteral("a"), QStringLiteral("a,b")});
        addCard({16, c11, 1, QStringLiteral("beta"), QStringLiteral("b"), QStringLiteral("b")});
        addCard({17, c11, 0, QStringLiteral("gamma"), QStringLiteral("c"), QStringLiteral("ab")});
        addCard({18, c11, 0, QStringLiteral("delta"), QStringLiteral("d"), QStringLiteral("a,hidden_page")});
        // The only card of the hidden category 14, which is still counted in the progress of
        // category 10.
        addCard({19, QStringLiteral("14"), 5, QStringLiteral("caché"), QStringLiteral("hidden")});
        addCard({20, c11, 5, QStringLiteral("Full page"), QStringLiteral("Page"), std::nullopt, QStringLiteral("PAGE_FULL")});

        // Due times are in seconds, while the clock gives milliseconds.
        const double now = double(clock->nowMs()) / 1000.0;
        // Card 8 is passed and overdue, card 20 is passed and due in ten days, card 3 is a passed
        // lesson page that the lists drop, card 9 is to learn, and card 10 is not learned and is a
        // favourite.
        addStats({stat(8, tstate::passed).due(now - 100), stat(9, tstate::toLearn), stat(10, tstate::noLearn).favourite(1),
                  stat(20, tstate::passed).due(now + 86400 * 10), stat(3, tstate::passed).due(now - 100)});
    }

    // Keeps the order of the input, so comparisons also check the ordering.
    static QList<qint64> idsOf(const std::vector<ExploreCard> &cards)
    {
        QList<qint64> ids;
        for (const auto &c : cards)
            ids.append(c.card.id);
        return ids;
    }
    static QStringList idsOf(const std::vector<CategoryRow> &rows)
    {
        QStringList ids;
        for (const auto &r : rows)
            ids.append(r.id);
        return ids;
    }
};

} // namespace tolva::test
