// Card-text markup: entity decoding, plain text, styled runs.

#include "core/utils/html_text.h"
#include "design_system/tolva_markup.h"

#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace tolva;

namespace {

const QColor yellow(0xF8, 0xD6, 0x7F);
const QColor red(0xEB, 0x52, 0x4A);

CardTextRun plain(const char *text)
{
    return CardTextRun::plain(QString::fromUtf8(text));
}

// A run with a style of its own, built flag by flag.
struct Styled {
    CardTextRun run;
    explicit Styled(const char *text)
        : run(CardTextRun::plain(QString::fromUtf8(text)))
    {
        run.styled = true;
    }
    Styled &bold() { return run.bold = true, *this; }
    Styled &italic() { return run.italic = true, *this; }
    Styled &underline() { return run.underline = true, *this; }
    Styled &strike() { return run.strike = true, *this; }
    Styled &color(const QColor &c) { return run.color = c, *this; }
    operator CardTextRun() const { return run; }
};

} // namespace

TEST(DecodeHtmlEntities, ReplacesOnlyItsTableInOrder)
{
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"a&nbsp;b", "a b"},
        {"&lt;b&gt; &quot;x&quot; &#39;y&apos;", "<b> \"x\" 'y'"},
        {"fan&shy;tastic", "fantastic"},
        // &amp; goes first, so an escaped entity comes out decoded.
        {"&amp;lt;", "<"},
        {"&amp;amp;", "&amp;"},
        {"&eacute; &#233; &#x41;", "&eacute; &#233; &#x41;"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decodeHtmlEntities(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(StripHtml, GivesPlainTextWithBreaks)
{
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"Bonjour<br/>tout&nbsp;le   monde <b>!</b>", "Bonjour\ntout le monde !"},
        {"  <p>a</p>  ", "a"},
        {"<BR>", ""},
        {"<br >x<Br  />y", "x\ny"},
        {"", ""},
        {"a\t\t b", "a b"},
        {"a &lt;b&gt; c", "a <b> c"},
        {"1 < 2", "1 < 2"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(stripHtml(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(CardHtmlSpans, FormatsRunsByTheirTags)
{
    const struct {
        const char *in;
        std::vector<CardTextRun> runs;
    } cases[] = {
        {"<b>le</b> chat", {Styled("le").bold().color(red), plain(" chat")}},
        {"<strong>le</strong>", {Styled("le").bold()}},
        {"<span class=\"highlighted\">(fam.)</span>", {Styled("(fam.)").bold().color(yellow)}},
        {"<em><u><del>x</del></u></em>", {Styled("x").italic().underline().strike()}},
        {"<b>a</b> <i>b</i>", {Styled("a").bold().color(red), plain(" "), Styled("b").italic()}},
        {"<p>one</p><p>two</p>", {plain("one"), plain("\n"), plain("two")}},
        {"<br>first", {plain("first")}},
        {"a</b></b>b", {plain("a"), plain("b")}},
        {"word &amp; more  ", {plain("word & more")}},
        {"x<h3>y</h3>z", {plain("x"), plain("y"), plain("\n"), plain("z")}},
        {"a<br>   b", {plain("a"), plain("\n"), plain("b")}},
        {"1 < 2 <unknown>ok</unknown>", {plain("1 < 2 "), plain("ok")}},
        // Texts without any run give no run (and no crash).
        {"", {}},
        {"<br>", {}},
        {"   \n\t", {}},
        {"<br><br/>", {}},
        {"<p> </p>&nbsp;", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cardHtmlSpans(QString::fromUtf8(c.in), false), c.runs) << c.in;
}

TEST(CardHtmlSpans, IndicationRunsAreTappableOnlyWithAHandler)
{
    const QString html = QStringLiteral("<span class=\"indication\">(fam.)</span>");
    CardTextRun run = CardTextRun::plain(QStringLiteral("(fam.)"));
    run.styled = true;
    run.underline = true;
    run.color = yellow;
    run.decorationColor = yellow;
    EXPECT_EQ(cardHtmlSpans(html, false), std::vector<CardTextRun>{run});
    run.tappable = true;
    EXPECT_EQ(cardHtmlSpans(html, true), std::vector<CardTextRun>{run});
}

TEST(CardHtmlSpans, SpansCloseInStackOrderAndUnclosedTagsLastToTheEnd)
{
    const auto runs = cardHtmlSpans(
        QStringLiteral("<span class='indication'><span>a</span>b</span>c</span><i>d"), true);
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_TRUE(runs[0].tappable);
    EXPECT_TRUE(runs[1].tappable);
    EXPECT_FALSE(runs[2].tappable);
    EXPECT_FALSE(runs[2].styled);
    EXPECT_TRUE(runs[3].italic);
}

// An unclosed tag is text; a long one (or many "<" without a ">") costs one pass, not one per
// possible tag-name length or start.
TEST(CardHtmlSpans, UnclosedTagsStayTextInLinearTime)
{
    struct Case {
        const char *name;
        std::function<QString(int)> text;
    };
    const Case cases[] = {
        {"one long tag", [](int n) { return QStringLiteral("<b") + QString(n, QLatin1Char('a')); }},
        {"one long closing tag", [](int n) { return QStringLiteral("x</b") + QString(n, QLatin1Char('b')); }},
        {"many starts", [](int n) { return QStringLiteral("<b>x</b>") + QStringLiteral("<a").repeated(n / 2); }},
        {"many lone <", [](int n) { return QStringLiteral("y") + QString(n, QLatin1Char('<')); }},
    };
    using Clock = std::chrono::steady_clock;
    auto once = [](const std::function<void()> &f) {
        const auto start = Clock::now();
        f();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    for (const auto &k : cases) {
        // Sizes large enough that a run is mostly the scan itself, not its fixed costs or the
        // caches' warm-up (at 20,000 characters a run took 0.3 ms and the ratio was noise).
        const QString small = k.text(60000);
        const QString large = k.text(600000);
        std::vector<CardTextRun> runs;
        QString plainText;
        // The best of five runs of each, taken in turn: a busy machine only ever adds time, and
        // touches both sizes alike.
        double smallMs = 1e9, largeMs = 1e9;
        for (int run = 0; run < 5; ++run) {
            smallMs = std::min(smallMs, once([&] {
                cardHtmlSpans(small, false);
                stripHtml(small);
            }));
            largeMs = std::min(largeMs, once([&] {
                runs = cardHtmlSpans(large, false);
                plainText = stripHtml(large);
            }));
        }
        // Linear: ten times the text, about ten times the time (quadratic would be a hundred;
        // the backtracking pattern took ~50 s).
        EXPECT_LT(largeMs, 40 * smallMs) << k.name << ": " << smallMs << " ms then " << largeMs << " ms";
        ASSERT_FALSE(runs.empty()) << k.name;
        EXPECT_TRUE(large.endsWith(runs.back().text.right(100))) << k.name << ": the unclosed tail is shown as text";
        EXPECT_TRUE(large.endsWith(plainText.right(100))) << k.name;
    }
}

TEST(CardRunsToStyledText, EscapesRunTextAndLinksIndications)
{
    EXPECT_EQ(cardRunsToStyledText(cardHtmlSpans(QStringLiteral("&lt;img src=x&gt; <b>a&amp;b</b>"), false)),
              QStringLiteral("&lt;img src=x&gt; <font color=\"#eb524a\"><b>a&amp;b</b></font>"));
    EXPECT_EQ(cardRunsToStyledText(cardHtmlSpans(QStringLiteral("<p>x</p><span class=indication>y</span>"), true)),
              QStringLiteral("x<br><a href=\"indication:\">y</a>"));
    EXPECT_EQ(cardRunsToStyledText(cardHtmlSpans(QStringLiteral("<span class=indication>y</span>"), false)),
              QStringLiteral("<font color=\"#f8d67f\"><u>y</u></font>"));
}

// An unbroken word of a million characters took a minute to lay out: a card shows at most
// kCardTextMaxChars characters, and a word too long for blanks is wrapped anywhere.
TEST(CapCardRuns, ShowsAtMostTheLimitWithAnEllipsis)
{
    const QString ellipsis(QChar(0x2026));
    struct Case {
        std::vector<CardTextRun> runs;
        qsizetype max;
        std::vector<QString> texts;
    };
    const std::vector<Case> cases = {
        {{CardTextRun::plain("short")}, 10, {"short"}},
        {{CardTextRun::plain("exactly10!")}, 10, {"exactly10!"}},
        {{CardTextRun::plain("abcdefghijkl")}, 10, {"abcdefghij" + ellipsis}},
        {{CardTextRun::plain("abcdef"), CardTextRun::plain("ghijkl"), CardTextRun::plain("mn")}, 10, {"abcdef", "ghij" + ellipsis}},
        {{CardTextRun::plain("abcdefghi" + QString::fromUtf8("😀"))}, 10, {"abcdefghi" + ellipsis}}, // never half a pair
    };
    for (const auto &c : cases) {
        std::vector<QString> got;
        for (const auto &run : capCardRuns(c.runs, c.max))
            got.push_back(run.text);
        EXPECT_EQ(got, c.texts);
    }
    TolvaMarkup markup(nullptr);
    const QString huge(1'000'000, QLatin1Char('w'));
    const QString shown = markup.styledText(huge, false);
    EXPECT_EQ(shown, QString(kCardTextMaxChars, QLatin1Char('w')) + ellipsis);
    EXPECT_TRUE(markup.wrapsAnywhere(huge));
    EXPECT_FALSE(markup.wrapsAnywhere(QStringLiteral("a sentence of ordinary words, as cards have")));
    EXPECT_TRUE(markup.wrapsAnywhere(QStringLiteral("see ") + QString(41, QLatin1Char('x'))));
}

// The zero-width breaks put into a long word never split what is drawn as one character.
TEST(ShownTextLimit, BreaksALongWordOnlyBetweenGraphemeClusters)
{
    struct Case {
        const char *name;
        QString cluster;
    };
    const Case cases[] = {
        {"an accent mark", QStringLiteral("e\u0301")},
        {"a Thai vowel", QStringLiteral("\u0E01\u0E34")},
        {"an emoji sequence", QStringLiteral("\U0001F469\u200D\U0001F4BB")},
        {"a flag", QStringLiteral("\U0001F1EB\U0001F1F7")},
        {"a variation selector", QStringLiteral("\u263A\uFE0F")},
        {"a virama", QStringLiteral("\u0915\u094D")},
        {"a skin tone", QStringLiteral("\U0001F44D\U0001F3FD")},
    };
    for (const Case &c : cases) {
        // The cluster starts at the last character allowed without a break, so a break counted
        // in characters falls inside it.
        const QString word = QString(kCardWordWrapLength - 1, QLatin1Char('a')) + c.cluster + QString(60, QLatin1Char('b'));
        ShownTextLimit limit(10'000);
        const QString shown = limit.take(word);
        ASSERT_TRUE(shown.contains(QChar(0x200B))) << c.name;
        QString rest = shown;
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word);
        qsizetype removed = 0;
        for (qsizetype at = shown.indexOf(QChar(0x200B)); at >= 0; at = shown.indexOf(QChar(0x200B), at + 1)) {
            graphemes.setPosition(at - removed++);
            EXPECT_TRUE(graphemes.isAtBoundary()) << c.name << " break at " << at;
        }
        rest.remove(QChar(0x200B));
        EXPECT_EQ(rest, word) << c.name;
        // The break comes right after the cluster.
        EXPECT_TRUE(shown.startsWith(QString(kCardWordWrapLength - 1, QLatin1Char('a')) + c.cluster + QChar(0x200B))) << c.name;
    }
}
