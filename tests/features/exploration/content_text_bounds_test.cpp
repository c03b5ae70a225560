// Texts from content reach the screens bounded, wherever they are shown: laying out an unbroken
// word of a few hundred thousand characters took seconds on the UI thread (a category's name
// on the statistics per category, a lesson's paragraph).

#include "core/utils/html_text.h"
#include "features/exploration/exploration_repository.h"
#include "features/exploration/lesson_content.h"
#include "features/learning_screens/learning_db_fixture.h"
#include "features/progress/bonus_repository.h"
#include "features/progress/stats_repository.h"

#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>

using namespace tolva;
using namespace tolva::test;

namespace {

// The longest stretch of `text` without a place where a line may break, in characters.
qsizetype longestUnbrokenStretch(const QString &text)
{
    // Counts code points, since toUcs4 joins each surrogate pair into one value; a space or U+200B
    // resets the run. For example "ab cde" gives runs 1, 2, 0, 1, 2, 3, so the result is 3.
    qsizetype longest = 0, stretch = 0;
    for (const char32_t c : text.toUcs4()) {
        stretch = QChar::isSpace(c) || c == 0x200B ? 0 : stretch + 1;
        longest = std::max(longest, stretch);
    }
    return longest;
}

// 300000 copies of one letter with no break point anywhere. Every field below gets this value, so
// any shown text shows whether it was cut, and the checks look for its first 100 characters.
const QString kLongWord = QString(300000, QLatin1Char('w'));

class ContentTextBoundsTest : public LearningDbTest {
protected:
    void SetUp() override
    {
        LearningDbTest::SetUp();
        // Each category gets the long word as both its name and its description. The parent is a
        // SqlValue so that a root can pass an empty one.
        const auto category = [this](const QString &id, const QString &type, const SqlValue &father, int priority) {
            exec(QStringLiteral("INSERT INTO category (id, name, description, type, father_cat_id, priority) VALUES (?, ?, ?, ?, ?, ?)"),
                 {id, kLongWord, kLongWord, type, father, priority});
        };
        category(QStringLiteral("level_1"), QStringLiteral("LEVEL"), SqlValue(), 1);
        category(QStringLiteral("food"), QStringLiteral("THEME"), SqlValue(), 10);
        // A pack under kBonusRootCategoryId gives bonusPacks() a row whose name is the long word.
        category(kBonusRootCategoryId, QStringLiteral("THEME"), SqlValue(), 20);
        category(QStringLiteral("pack_a"), QStringLiteral("PACK"), kBonusRootCategoryId, 1);
        // Card 2 wraps the word in bold markup, and card 3 is a PAGE card holding a paragraph,
        // which the last check expects to stay whole.
        addCards({card(1).level(1).category(QStringLiteral("food")).original(kLongWord),
                  card(2).level(1).category(QStringLiteral("food")).original(QStringLiteral("<b>") + kLongWord + QStringLiteral("</b>")),
                  card(3).level(1).typeCard(QStringLiteral("PAGE")).original(QStringLiteral("<p>") + kLongWord + QStringLiteral("</p>"))});
        // The example and transcription of card 1 are written directly in SQL, so that those two
        // cases also have a long text to read.
        exec(QStringLiteral("UPDATE card SET phon = ?, txt_original = ? WHERE id = 1"), {kLongWord, kLongWord});
    }
};

} // namespace

TEST_F(ContentTextBoundsTest, EveryShownTextIsCutWhereItEntersTheModels)
{
    ExplorationRepository exploration(db);
    StatsRepository stats(db);
    BonusRepository bonus(db);
    LearningRepository learning(db, false);
    // Reads one optional field of a card through a member pointer. A missing card or an empty
    // field yields an empty string, which then fails the contains check instead of dereferencing
    // nothing.
    const auto cardText = [&](qint64 id, std::optional<QString> CardRow::*member) {
        const auto found = wait(learning.findCard(id));
        return found ? (found->card.*member).value_or(QString()) : QString();
    };
    // The first level card returned for level 1, or a default LevelCard when the list is empty, so
    // that a missing level fails the checks below instead of crashing.
    const auto level = [&] {
        const auto levels = wait(learning.levelCards(1, std::nullopt));
        return levels.empty() ? LevelCard() : levels.front();
    };
    struct Case {
        const char *name;
        std::function<QString()> shown;
    };
    // Each case reads one text through the repository call that feeds a screen, so the bound is
    // checked where the text enters the models.
    const Case cases[] = {
        {"a category's name (explore, category screen, learning pill)",
         [&] { return wait(exploration.categoryById(QStringLiteral("food")))->name.value_or(QString()); }},
        {"a category's description", [&] { return wait(exploration.categoryById(QStringLiteral("food")))->description.value_or(QString()); }},
        {"a category on the statistics per category",
         [&] {
             // Looks for the "food" row. An empty string when it is absent makes the case fail.
             for (const StatItem &item : wait(stats.statisticsByCategory()))
                 if (item.id == QLatin1String("food"))
                     return item.name;
             return QString();
         }},
        {"a level on the statistics per level", [&] { return wait(stats.statisticsByLevel()).at(0).name; }},
        {"a level's name on the level sheet", [&] { return level().name; }},
        {"a level's description", [&] { return level().description; }},
        {"a level's sample card", [&] { return level().samples.value(0); }},
        {"a bonus pack's name", [&] { return wait(bonus.bonusPacks()).at(0).name.value_or(QString()); }},
        {"a card's text", [&] { return cardText(1, &CardRow::original); }},
        {"a card's text with markup", [&] { return stripHtml(cardText(2, &CardRow::original)); }},
        {"a card's example", [&] { return cardText(1, &CardRow::txtOriginal); }},
        {"a card's transcription", [&] { return cardText(1, &CardRow::phon); }},
        {"a card's translation", [&] { return cardText(1, &CardRow::translation); }},
    };
    // A text passes when it still holds the start of the long word and is at most one character
    // over kCardTextMaxChars.
    for (const Case &c : cases) {
        const QString shown = c.shown();
        EXPECT_TRUE(shown.contains(kLongWord.left(100))) << c.name;
        EXPECT_LE(shown.size(), kCardTextMaxChars + 1) << c.name;
    }
    // A lesson page's HTML is content of another kind: whole here, bounded block by block where
    // the page is built.
    EXPECT_EQ(cardText(3, &CardRow::original).size(), kLongWord.size() + 7);
}

// What a lesson page shows of a block: at most kLessonBlockMaxChars characters, and a line may
// break at least every kCardWordWrapLength characters, whatever the page holds.
TEST(LessonBlocks, ABlockShowsABoundedTextThatBreaksAnywhere)
{
    struct Case {
        const char *name;
        QString html;
        // Counted in code points after U+200B is removed, so an emoji counts once.
        qsizetype visible; // characters shown, the ellipsis included
    };
    const QString word = kLongWord;
    // Expected counts: three styled runs of 30 letters give 90, under the limit, so there is no
    // ellipsis. One hundred "word " trimmed gives 500 - 1 = 499. In the last case, limit - 1
    // letters, one emoji and the ellipsis give limit + 1, so the cut lands between whole code
    // points.
    const Case cases[] = {
        {"a paragraph of one long word", QStringLiteral("<p>") + word + QStringLiteral("</p>"), kLessonBlockMaxChars + 1},
        {"a long word across styled runs",
         QStringLiteral("<p>") + word.left(30) + QStringLiteral("<b>") + word.left(30) + QStringLiteral("</b><i>") + word.left(30)
             + QStringLiteral("</i></p>"),
         90},
        {"a table cell", QStringLiteral("<table><tr><td>") + word + QStringLiteral("</td></tr></table>"), kLessonBlockMaxChars + 1},
        {"words of a usual length", QStringLiteral("<p>") + QStringLiteral("word ").repeated(100).trimmed() + QStringLiteral("</p>"), 499},
        {"a letter outside the basic plane at the limit",
         QStringLiteral("<p>") + QString(kLessonBlockMaxChars - 1, QLatin1Char('a')) + QStringLiteral("\U0001F600\U0001F600</p>"),
         kLessonBlockMaxChars + 1},
    };
    for (const Case &c : cases) {
        // Builds the page the same way a lesson screen would, with a default context and no extra
        // arguments.
        const LessonPage page = buildLessonPage(c.html, LessonContext(), LessonTheme::of(false), {}, false);
        ASSERT_FALSE(page.blocks.empty()) << c.name;
        const LessonBlock &block = page.blocks.front();
        // A table keeps its text in cells, so the runs of the first cell are read. Other blocks
        // carry their runs directly.
        const auto &runs = block.cells.empty() ? block.runs : block.cells.front().runs;
        QTextDocument document;
        // Round-trips through QTextDocument so the checks see the plain text that rich-text
        // rendering produces, with tags and entities resolved.
        document.setHtml(lessonRunsToRichText(runs));
        QString shown = document.toPlainText();
        // Break points are measured before U+200B is removed, because those invisible characters
        // are what let the long word wrap.
        EXPECT_LE(longestUnbrokenStretch(shown), kCardWordWrapLength) << c.name;
        shown.remove(QChar(0x200B));
        EXPECT_EQ(shown.toUcs4().size(), c.visible) << c.name;
        // The last character is not a lone high surrogate, so the cut did not split a pair.
        EXPECT_FALSE(shown.back().isHighSurrogate()) << c.name;
    }
}
