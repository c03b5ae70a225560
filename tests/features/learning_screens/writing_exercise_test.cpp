/*
 * Tests WritingExercise, which turns a card answer into blanks and keys. Building keeps the first
 * alternative, drops remarks and markup, and splits words into grapheme-cluster blanks. From three
 * words of six letters upward, a whole word becomes one blank. A caller-given generator orders the
 * keys, and the exercise never leaves them in answer order. Taps fill the first empty blank and
 * undo takes back the last tap. A single hint fills the first blank, but never the last one left.
 * correctionSpans aligns the learner's text with the answer.
 */
#include "features/learning_screens/writing_exercise.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using tolva::BlankSegment;
using tolva::FixedSegment;
using tolva::WritingDiffSpan;
using tolva::WritingExercise;
using tolva::WritingKeyboardMode;

// Keeps the key texts in answer order: the exercise must then reverse them.
void writingKeepOrder(QStringList &) {}

// A keyboard in a known order: the answer reversed, except for answers of one key.
void writingReverseOrder(QStringList &keys) { std::reverse(keys.begin(), keys.end()); }

// The pieces each blank expects, in answer order.
QStringList writingSlotExpectations(const WritingExercise &ex)
{
    QStringList out;
    for (const auto &s : ex.slotList())
        out << s.expected;
    return out;
}

QStringList writingKeyTexts(const WritingExercise &ex)
{
    QStringList out;
    for (const auto &k : ex.keys())
        out << k.text;
    return out;
}

// Display line with blanks as "_" and fixed text as is.
QString writingLayout(const WritingExercise &ex)
{
    // Fixed text is wrapped in brackets, and each blank, whatever its length, becomes one "_"; so
    // in words mode "banana orange cherry" lays out as "_[ ]_[ ]_".
    QString out;
    for (const auto &seg : ex.segments()) {
        if (const auto *f = std::get_if<FixedSegment>(&seg))
            out += QLatin1Char('[') + f->text + QLatin1Char(']');
        else
            out += QLatin1Char('_');
    }
    return out;
}

// Taps the keys that spell the given pieces, in order.
void writingType(WritingExercise &ex, const QStringList &pieces)
{
    for (const QString &p : pieces) {
        const auto &keys = ex.keys();
        // The first unused key with this text is tapped, so repeated letters use their keys in
        // keyboard order. ASSERT failures end only this helper.
        const auto it = std::find_if(keys.begin(), keys.end(), [&](const auto &k) { return !k.used && k.text == p; });
        ASSERT_NE(it, keys.end()) << p.toStdString();
        ASSERT_TRUE(ex.tapKey(int(it - keys.begin())));
    }
}

struct WritingBuildCase {
    const char *name;
    const char16_t *answer;
    WritingKeyboardMode mode;
    QStringList blanks;
    const char16_t *layout;
};

class WritingExerciseBuild : public ::testing::TestWithParam<WritingBuildCase> {};

TEST_P(WritingExerciseBuild, SplitsTheFirstAlternativeIntoBlanks)
{
    const auto &c = GetParam();
    // Built with writingReverseOrder so the key order is fixed; this test checks only mode, blanks
    // and layout.
    const auto ex = WritingExercise::build(QString::fromUtf16(c.answer), writingReverseOrder);
    ASSERT_TRUE(ex.has_value());
    EXPECT_EQ(ex->mode(), c.mode);
    EXPECT_EQ(writingSlotExpectations(*ex), c.blanks);
    EXPECT_EQ(writingLayout(*ex), QString::fromUtf16(c.layout));
    EXPECT_EQ(ex->blanksRemaining(), int(c.blanks.size()));
}

// Each case names its answer, expected keyboard mode, blank texts and layout; the case name
// becomes the test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, WritingExerciseBuild,
    ::testing::Values(
        // Remarks go, the first alternative stays.
        WritingBuildCase{"alternativesAndRemark", u"(to) go, went", WritingKeyboardMode::letters, {"g", "o"}, u"__"},
        WritingBuildCase{"markupBracketAndSlash", u"<b>go</b> [fam.] / went", WritingKeyboardMode::letters, {"g", "o"}, u"__[ ]"},
        // The inverted question mark belongs to the word; the inverted exclamation mark does not.
        WritingBuildCase{"invertedQuestionMark", u"¿Qué tal?", WritingKeyboardMode::letters,
                         {"¿", "Q", "u", "é", "t", "a", "l"}, u"____[ ]___[?]"},
        WritingBuildCase{"invertedExclamationMark", u"¡Hola!", WritingKeyboardMode::letters, {"H", "o", "l", "a"}, u"[¡]____[!]"},
        // A decomposed accent stays with its letter: one blank, one key.
        WritingBuildCase{"decomposedAccent", u"cafe\u0301", WritingKeyboardMode::letters, {"c", "a", "f", "e\u0301"}, u"____"},
        // Full-width marks separate, a no-break space is white space.
        WritingBuildCase{"fullWidthMarks", u"你好。", WritingKeyboardMode::letters, {"你", "好"}, u"__[。]"},
        WritingBuildCase{"noBreakSpace", u"a\u00a0b", WritingKeyboardMode::letters, {"a", "b"}, u"_[\u00a0]_"},
        WritingBuildCase{"ideographicSpace", u"你好\u3000世界", WritingKeyboardMode::letters, {"你", "好", "世", "界"}, u"__[\u3000]__"},
        // Emoji, flags, joined emoji and keycaps stay whole next to Devanagari and Thai letters.
        WritingBuildCase{"emojiInDevanagari", u"😀नम", WritingKeyboardMode::letters, {"😀", "न", "म"}, u"___"},
        WritingBuildCase{"flagInDevanagari", u"🇫🇷नम", WritingKeyboardMode::letters, {"🇫🇷", "न", "म"}, u"___"},
        WritingBuildCase{"joinedEmojiInThai", u"ไท👩\u200d👧ย", WritingKeyboardMode::letters,
                         {"ไ", "ท", "👩\u200d👧", "ย"}, u"____"},
        WritingBuildCase{"keycapInThai", u"ไ1\ufe0f\u20e3ท", WritingKeyboardMode::letters, {"ไ", "1\ufe0f\u20e3", "ท"}, u"___"},
        // Two long words stay in letters; three words of six letters go to words.
        WritingBuildCase{"twoLongWords", u"extraordinary circumstances", WritingKeyboardMode::letters,
                         QString("extraordinarycircumstances").split(QString(), Qt::SkipEmptyParts),
                         u"_____________[ ]_____________"},
        WritingBuildCase{"threeSixLetterWords", u"banana orange cherry", WritingKeyboardMode::words, {"banana", "orange", "cherry"},
                         u"_[ ]_[ ]_"},
        WritingBuildCase{"fiveWords", u"we are going home tonight", WritingKeyboardMode::words,
                         {"we", "are", "going", "home", "tonight"}, u"_[ ]_[ ]_[ ]_[ ]_"}),
    [](const ::testing::TestParamInfo<WritingBuildCase> &info) { return std::string(info.param.name); });

TEST(WritingExercise, GivesNoExerciseWithoutAWord)
{
    // Each answer leaves no word once remarks, markup and punctuation are removed.
    for (const char16_t *answer : {u"", u"   ", u"(only a remark)", u"[aside] (and more)", u"?!", u"<br>", u", after"})
        EXPECT_FALSE(WritingExercise::build(QString::fromUtf16(answer)).has_value()) << QString::fromUtf16(answer).toStdString();
}

TEST(WritingExercise, NeverOffersTheKeysInAnswerOrder)
{
    // writingKeepOrder leaves the keys in answer order "g", "o"; the exercise itself must reverse
    // them.
    const auto kept = WritingExercise::build(QStringLiteral("(to) go, went"), writingKeepOrder);
    ASSERT_TRUE(kept);
    EXPECT_EQ(writingKeyTexts(*kept), (QStringList{"o", "g"}));
    // The default generator: whatever it draws, never g then o.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(writingKeyTexts(*WritingExercise::build(QStringLiteral("go"))), (QStringList{"o", "g"}));
    // One key cannot be shuffled.
    EXPECT_EQ(writingKeyTexts(*WritingExercise::build(QStringLiteral("a"), writingKeepOrder)), QStringList{"a"});
}

TEST(WritingExercise, TapsFillTheFirstBlankAndUndoTakesBackTheLastTap)
{
    auto ex = *WritingExercise::build(QStringLiteral("cat"), writingReverseOrder); // keys t a c
    // Keys are t, a, c: index 0 fills the first blank with "t".
    EXPECT_TRUE(ex.tapKey(0));
    EXPECT_FALSE(ex.tapKey(0)) << "a used key";
    EXPECT_FALSE(ex.tapKey(7)) << "no such key";
    EXPECT_TRUE(ex.tapKey(2));
    EXPECT_EQ(ex.learnerText(), QStringLiteral("tc"));
    // Undo frees the key of the last tap (index 2, "c") but not earlier ones.
    EXPECT_TRUE(ex.undo());
    EXPECT_EQ(ex.learnerText(), QStringLiteral("t"));
    EXPECT_FALSE(ex.keys()[2].used);
    EXPECT_TRUE(ex.keys()[0].used);
    EXPECT_TRUE(ex.tapKey(1));
    EXPECT_TRUE(ex.tapKey(2));
    EXPECT_TRUE(ex.isComplete());
    EXPECT_FALSE(ex.isCorrect());
    // Full: a free key changes nothing.
    EXPECT_TRUE(ex.undo());
    // Re-taps "c" to fill the last blank; the same key cannot be tapped again.
    EXPECT_TRUE(ex.tapKey(2));
    EXPECT_FALSE(ex.tapKey(2));
    EXPECT_EQ(ex.learnerText(), QStringLiteral("tac"));
    EXPECT_TRUE(ex.undo());
    EXPECT_TRUE(ex.undo());
    EXPECT_TRUE(ex.undo());
    // Three undos emptied all three blanks, so a fourth has nothing to take back.
    EXPECT_FALSE(ex.undo());
    writingType(ex, {"c", "a", "t"});
    EXPECT_TRUE(ex.isCorrect());
}

TEST(WritingExercise, HintFillsTheFirstBlankOnceAndNeverTheLast)
{
    auto ex = *WritingExercise::build(QStringLiteral("dog"), writingReverseOrder);
    writingType(ex, {"d"});
    EXPECT_TRUE(ex.canHint());
    // With "d" typed, the hint fills the next blank with its expected "o"; only "g" is left, and
    // the last blank is never hinted.
    EXPECT_TRUE(ex.hint());
    EXPECT_EQ(ex.learnerText(), QStringLiteral("do"));
    EXPECT_FALSE(ex.canHint());
    EXPECT_FALSE(ex.hint()) << "one blank left";
    // The hint is a tap: undo takes it back, but it stays used.
    EXPECT_TRUE(ex.undo());
    EXPECT_FALSE(ex.canHint());
    EXPECT_FALSE(ex.hint()) << "second hint";

    auto fresh = *WritingExercise::build(QStringLiteral("ab"), writingReverseOrder);
    EXPECT_TRUE(fresh.hint());
    EXPECT_EQ(fresh.learnerText(), QStringLiteral("a"));
    // Two blanks left but the expected piece already spent elsewhere: refused, not used up.
    auto spent = *WritingExercise::build(QStringLiteral("abc"), writingReverseOrder);
    writingType(spent, {"b"});
    EXPECT_EQ(spent.blanksRemaining(), 2);
    EXPECT_FALSE(spent.hint());
    EXPECT_TRUE(spent.canHint());
}

TEST(WritingExercise, CorrectionAlignsWordsTakingTheLearnersTokenFirstOnATie)
{
    auto ex = *WritingExercise::build(QStringLiteral("we are going home tonight"), writingReverseOrder);
    // Before any tap the learner's text is five empty words joined by four spaces. The spans show
    // that text as removed (-1) and the whole answer as missing (+1).
    const std::vector<WritingDiffSpan> untouched{{-1, "    "}, {+1, "we are going home tonight"}};
    EXPECT_EQ(ex.correctionSpans(), untouched);

    writingType(ex, {"we", "going", "are", "home", "tonight"});
    // Learner "we going are home tonight" against "we are going home tonight": on the tie the
    // learner's "going " is taken first as extra, then "are " matches, then the answer's "going "
    // is missing.
    const std::vector<WritingDiffSpan> swapped{
        {0, "we "}, {-1, "going "}, {0, "are "}, {+1, "going "}, {0, "home tonight"}};
    EXPECT_EQ(ex.correctionSpans(), swapped);
}

TEST(WritingExercise, CorrectionWorksOnGraphemesInLetterMode)
{
    auto ex = *WritingExercise::build(QStringLiteral("I am here"), writingReverseOrder);
    // In letters mode, unfilled words are missing (+1) while the fixed spaces between them match
    // (0).
    const std::vector<WritingDiffSpan> untouched{{+1, "I"}, {0, " "}, {+1, "am"}, {0, " "}, {+1, "here"}};
    EXPECT_EQ(ex.correctionSpans(), untouched);

    auto accent = *WritingExercise::build(QString::fromUtf16(u"cafe\u0301"), writingReverseOrder);
    writingType(accent, {"c", "a", "f"});
    // The decomposed "e" and its accent stay one missing span, never a matched "e" plus a missing
    // mark.
    const std::vector<WritingDiffSpan> missingAccent{{0, "caf"}, {+1, QString::fromUtf16(u"e\u0301")}};
    EXPECT_EQ(accent.correctionSpans(), missingAccent);

    auto right = *WritingExercise::build(QString::fromUtf16(u"¿Qué tal?"), writingReverseOrder);
    writingType(right, {"¿", "Q", "u", "é", "t", "a", "l"});
    EXPECT_TRUE(right.isCorrect());
    // A correct answer is a single matching span over the whole answer, fixed punctuation and
    // space included.
    const std::vector<WritingDiffSpan> all{{0, QString::fromUtf16(u"¿Qué tal?")}};
    EXPECT_EQ(right.correctionSpans(), all);
}

} // namespace
