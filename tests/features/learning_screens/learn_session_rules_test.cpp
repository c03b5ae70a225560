// The small rules of the learn page and its end view.

#include "features/learning_screens/flashcard_body_model.h"
#include "features/learning_screens/learn_session_model.h"
#include "features/learning_screens/session_end_model.h"
#include "features/progress/human_duration.h"

#include <gtest/gtest.h>

using namespace tolva;

// A card is too difficult when it has at least four answers and more than 70% of them are
// failures. So 3/4 (75%) and 8/10 are too difficult, while 7/10 (exactly 70%) is not, and 3/3 is
// not because it has too few answers.
TEST(LearnSessionRules, CardTooDifficultAboveSeventyPercentOfAtLeastFourAnswers)
{
    struct Case {
        int nbKO, reponseNb;
        bool expected;
    };
    for (const Case &c : {Case{3, 4, true}, Case{7, 10, false}, Case{8, 10, true}, Case{3, 3, false}, Case{0, 0, false},
                          // 70.5 rounds away from zero to 71.
                          Case{141, 200, true}, Case{139, 200, false}}) {
        EXPECT_EQ(isCardTooDifficult(c.nbKO, c.reponseNb), c.expected) << c.nbKO << "/" << c.reponseNb;
    }
}

// Reversal needs the setting on, a non-negative starting level, and a card level at or above it: 3
// ≥ 3 is reversed, 3 < 4 is not. A card with no level counts as reversed only when the starting
// level is 0.
TEST(LearnSessionRules, CardReversedFromTheSettingsLevel)
{
    struct Case {
        bool enabled;
        int fromLevel;
        std::optional<qint64> level;
        bool expected;
    };
    for (const Case &c : {Case{true, 3, 3, true}, Case{true, -1, 3, false}, Case{true, 4, 3, false}, Case{false, 3, 3, false},
                          Case{true, 0, std::nullopt, true}, Case{true, 1, std::nullopt, false}}) {
        // A default card where only the level varies between cases.
        CardRow card;
        card.level = c.level;
        EXPECT_EQ(isCardReversed(c.enabled, c.fromLevel, card), c.expected) << c.enabled << " " << c.fromLevel;
    }
}

TEST(LearnSessionRules, MessageSpansAreReplacedWholeAndLiterally)
{
    const QString text = QStringLiteral("<p>At <span class=\"averageTimeByDay duration2\">&nbsp;</span> a day, "
                                        "<span class=\"nbCardKnown\">nbCardKnown</span> and "
                                        "<span class=\"nbCardKnown\">x</span> <span class=\"nbCardKnownIn3Months\">y</span>.</p>");
    // The whole span element is replaced, even when its class list holds a further class after the
    // key, and the other spans are left as they were.
    EXPECT_EQ(fillMessageSpan(text, QStringLiteral("averageTimeByDay"), QStringLiteral("5 seconds")),
              QStringLiteral("<p>At 5 seconds a day, <span class=\"nbCardKnown\">nbCardKnown</span> and "
                             "<span class=\"nbCardKnown\">x</span> <span class=\"nbCardKnownIn3Months\">y</span>.</p>"));
    // Every match, but not a longer key that starts alike; a value with a backslash or a dollar
    // stays as it is.
    EXPECT_EQ(fillMessageSpan(text, QStringLiteral("nbCardKnown"), QStringLiteral("\\1 $0")),
              QStringLiteral("<p>At <span class=\"averageTimeByDay duration2\">&nbsp;</span> a day, \\1 $0 and \\1 $0 "
                             "<span class=\"nbCardKnownIn3Months\">y</span>.</p>"));
}

// The end of a review names the long-term memory once a card is in it.
TEST(LearnSessionRules, TheReviewEndSpeaksOfTheLongTermMemoryOnlyWhenItHoldsCards)
{
    // Review mode. The number of mature cards alone decides whether the sentence about long-term
    // memory is added to the message.
    SessionEndModel end;
    end.setModeName(QStringLiteral("review"));
    const std::pair<int, const char *> cases[] = {
        {0, "Review complete! You know 12 flashcards. Tomorrow: 5 flashcards to review."},
        {1, "Review complete! You know 12 flashcards, 1 flashcard of them in your long-term memory. Tomorrow: 5 flashcards to review."},
    };
    for (const auto &[mature, message] : cases) {
        // The first argument maps each figure's name to its value; the second is left empty.
        end.showPreview({{"known", 12}, {"mature", mature}, {"toReviewTomorrow", 5}}, {});
        EXPECT_EQ(end.message(), QString::fromUtf8(message)) << mature;
    }
}

TEST(LearnSessionRules, DurationsInWords)
{
    const DurationUnits en{QStringLiteral("day(s)"), QStringLiteral("hour(s)"), QStringLiteral("minute(s)"),
                           QStringLiteral("second(s)")};
    // 3725 s splits into 1 h, 2 min and 5 s. Fractions of a second are dropped, so 45.9 gives 45.
    EXPECT_EQ(secondsForHuman2(3725, en), QStringLiteral("1 hour, 2 minutes, 5 seconds"));
    EXPECT_EQ(secondsForHuman2(86400, en), QStringLiteral("1 day, 0 hour, 0 second"));
    EXPECT_EQ(secondsForHuman2(45.9, en), QStringLiteral("45 seconds"));
    // With alternatives in parentheses, the first is used for 1 and the second for plural counts.
    // With a single optional suffix, 0 drops it. A unit without parentheses is returned unchanged.
    EXPECT_EQ(accordUnit(2, QStringLiteral("giorn(o|i)")), QStringLiteral("giorni"));
    EXPECT_EQ(accordUnit(1, QStringLiteral("giorn(o|i)")), QStringLiteral("giorno"));
    EXPECT_EQ(accordUnit(0, QStringLiteral("Tag(e)")), QStringLiteral("Tag"));
    EXPECT_EQ(accordUnit(5, QStringLiteral("godz.")), QStringLiteral("godz."));
}

TEST(LearnSessionRules, LetterSpellingSplitsWordsAndGraphemeClusters)
{
    // "é" written as e + combining acute stays one cluster.
    const auto words = spelledLetters(QStringLiteral("  cafe\u0301  au\tlait "));
    ASSERT_EQ(words.size(), 3);
    EXPECT_EQ(words[0], (QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("f"), QStringLiteral("e\u0301")}));
    EXPECT_EQ(words[1], (QStringList{QStringLiteral("a"), QStringLiteral("u")}));

    // The same white space and the same letters as the writing exercise.
    struct Case {
        const char16_t *text;
        QList<QStringList> words;
    };
    // The ideographic space, the no-break space and the thin space all separate words. An emoji, a
    // flag, a keycap sequence and a zero-width-joiner sequence each stay one letter.
    const Case cases[] = {
        {u"你好\u3000世界", {{"你", "好"}, {"世", "界"}}},
        {u"a\u00a0b\u2009c", {{"a"}, {"b"}, {"c"}}},
        {u"😀नम 🇫🇷", {{"😀", "न", "म"}, {"🇫🇷"}}},
        {u"ไ1\ufe0f\u20e3 👩\u200d👧", {{"ไ", "1\ufe0f\u20e3"}, {"👩\u200d👧"}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(spelledLetters(QString::fromUtf16(c.text)), c.words) << QString::fromUtf16(c.text).toStdString();
}
