/*
 * Tests the home coach message in its stages: choosing its html from the learner's counts, filling
 * counter spans by id, and splitting the html into plain, counter, link and break spans. It also
 * tests mapping link targets to app locations and turning spans back into styled text. The helper
 * flattens spans into one string: a paragraph break becomes ¶, a line break |, a counter its text
 * in brackets and a link its text in angle brackets. One comparison therefore checks kinds and
 * text together.
 */
#include "features/home_screens/home_coach_message.h"

#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

using namespace tolva;

namespace {

QString coachTestPlain(const std::vector<CoachSpan> &spans)
{
    QString out;
    for (const CoachSpan &s : spans)
        out += s.kind == CoachSpan::Break ? (s.paragraph ? QStringLiteral("¶") : QStringLiteral("|"))
             : s.kind == CoachSpan::Counter ? QLatin1Char('[') + s.text + QLatin1Char(']')
             : s.kind == CoachSpan::Link    ? QLatin1Char('<') + s.text + QLatin1Char('>')
                                            : s.text;
    return out;
}

TEST(HomeCoachMessage, ChoosesTheTextFromTheCounts)
{
    const AppLocalizationsEn en;
    const QString first = coachTestPlain(parseCoachMessage(homeCoachMessageHtml(en, 50, 0, QStringLiteral("es"), 120)));
    EXPECT_TRUE(first.startsWith(QStringLiteral("Welcome!"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Spanish"))) << first.toStdString() << ": the language's name, whatever is due";

    // With 120 waiting, the counter shows 50+, the first count with a plus, and the text ends on a
    // catch-up link. At 49 the exact number is shown instead.
    const QString lot = coachTestPlain(parseCoachMessage(homeCoachMessageHtml(en, 50, 10, QStringLiteral("es"), 120)));
    EXPECT_TRUE(lot.startsWith(QStringLiteral("You have [50+] cards waiting"))) << lot.toStdString();
    EXPECT_TRUE(lot.endsWith(QStringLiteral("<How to catch up>"))) << lot.toStdString();

    const QString some = coachTestPlain(parseCoachMessage(homeCoachMessageHtml(en, 50, 10, QStringLiteral("es"), 49)));
    EXPECT_EQ(some, QStringLiteral("Cards you already know: [10].¶Cards to review now: [49]."));

    // With nothing waiting, the text offers the dialogue link instead.
    const QString none = coachTestPlain(parseCoachMessage(homeCoachMessageHtml(en, 50, 10, QStringLiteral("es"), 0)));
    EXPECT_TRUE(none.startsWith(QStringLiteral("Cards you already know: [10].¶Nothing to review right now."))) << none.toStdString();
    EXPECT_TRUE(none.contains(QStringLiteral("<dialogue>"))) << none.toStdString();
}

TEST(HomeCoachMessage, FillsOnlyTheSpansOfTheId)
{
    const QString html = QStringLiteral("<p><span id=\"a\" class=\"x\">old\n<b>1</b></span> and <span id=\"b\">keep</span> "
                                        "<span class=\"y\" id=\"a\"></span></p>");
    // Every span whose id is a has all of its content replaced, the nested markup and the newline
    // included, whatever the order of its attributes. Span b is left alone.
    EXPECT_EQ(fillCounterSpan(html, QStringLiteral("a"), QStringLiteral("7")),
              QStringLiteral("<p><span id=\"a\" class=\"x\">7</span> and <span id=\"b\">keep</span> <span class=\"y\" id=\"a\">7</span></p>"));
    EXPECT_EQ(fillCounterSpan(html, QStringLiteral("A"), QStringLiteral("7")), html) << "case-sensitive";
}

TEST(HomeCoachMessage, SplitsTheBodyIntoSpans)
{
    // Non-breaking spaces and runs of whitespace collapse to one space, and em tags vanish but
    // keep their text. Counter classes give trimmed counters, and a blank one gives nothing. Other
    // spans, and links without href, keep their text. The comment is dropped, and the paragraph
    // boundary becomes ¶.
    const auto spans = parseCoachMessage(QStringLiteral(
        "<p>Hello\u00A0 <em>dear</em>\n learner, <span class=\"nbCardKnown done\"> 12 </span><span class=\"nbCard\">   </span>"
        "<span class=\"plain\">inside</span><!-- note --><a href=\"#dialog\"> a  dialogue </a><a>support</a></p><p>Next<br></p>"));
    EXPECT_EQ(coachTestPlain(spans), QStringLiteral("Hello dear learner, [12]inside<a dialogue><support>¶Next"));
    EXPECT_EQ(spans.at(0).text, QStringLiteral("Hello ")) << "text is normalised, not trimmed";
    const auto link = std::find_if(spans.begin(), spans.end(), [](const CoachSpan &s) { return s.kind == CoachSpan::Link; });
    ASSERT_NE(link, spans.end());
    EXPECT_EQ(link->href, QStringLiteral("#dialog"));
    EXPECT_EQ(spans.back(), CoachSpan::plain(QStringLiteral("Next"))) << "trailing breaks removed";
    // Empty or whitespace-only html yields no spans at all.
    EXPECT_TRUE(parseCoachMessage(QString()).empty());
    EXPECT_TRUE(parseCoachMessage(QStringLiteral("<p> </p><br>")).empty());
}

TEST(HomeCoachMessage, LinksLeadToTheirPagesOrTheSupportChat)
{
    const std::pair<const char *, std::optional<QString>> cases[] = {
        {"#dialog", QStringLiteral("/dialogs")},
        {"#card/new/userCat_800", QStringLiteral("/explore/card/new")},
        {"#page/123", QStringLiteral("/card/123")},
        {"#pagefull/123", QStringLiteral("/card/123")},
        {"https://example.org/#page/", std::nullopt},
        {"", std::nullopt},
        {"mailto:help@example.org", std::nullopt},
    };
    // Only in-app fragments map to a location. An absolute url with the same fragment, an empty
    // href and a mailto all give none.
    for (const auto &[href, location] : cases)
        EXPECT_EQ(coachLinkLocation(QString::fromLatin1(href)), location) << href;
}

TEST(HomeCoachMessage, StyledTextEscapesTextAndNumbersItsLinks)
{
    const std::vector<CoachSpan> spans = {CoachSpan::plain(QStringLiteral("a<b> & ")), CoachSpan::counter(QStringLiteral("3")),
                                          CoachSpan::lineBreak(true), CoachSpan::link(QStringLiteral("go"), QStringLiteral("javascript:x"))};
    // Text is html-escaped and the counter is bold in the first colour. A paragraph break becomes
    // two br, and the link's own href is replaced by coach:3, its index in the span list.
    EXPECT_EQ(coachSpansToStyledText(spans, QStringLiteral("#111111"), QStringLiteral("#222222")),
              QStringLiteral("a&lt;b&gt; &amp; <b><font color=\"#111111\">3</font></b><br><br><a href=\"coach:3\"><font color=\"#222222\">go</font></a>"));
}

} // namespace
