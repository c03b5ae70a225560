#include "features/exploration/lesson_html.h"

#include <gtest/gtest.h>

using namespace tolva;

namespace {

LessonContext lessonTestContext(const QString &original = QStringLiteral("en"), std::optional<QString> typeVersion = std::nullopt)
{
    LessonContext c;
    c.original = original;
    c.typeVersion = std::move(typeVersion);
    return c;
}

// The body's inner markup after preprocessing, written back compactly.
QString lessonTestSerialise(const HtmlNode &node)
{
    if (node.isText())
        return node.data();
    QString out = QLatin1Char('<') + node.name();
    for (const auto &[k, v] : node.attributes())
        out += QStringLiteral(" %1=\"%2\"").arg(k, v);
    out += QLatin1Char('>');
    for (const auto &child : node.children())
        out += lessonTestSerialise(*child);
    return out + QStringLiteral("</") + node.name() + QLatin1Char('>');
}

QString lessonTestPreprocess(const QString &html, const LessonContext &context)
{
    HtmlDocument doc = HtmlDocument::parse(html);
    preprocessLessonDom(*doc.body, context);
    QString out;
    for (const auto &child : doc.body->children())
        out += lessonTestSerialise(*child);
    return out;
}

} // namespace

TEST(LessonConditions, EvaluateAsTheMarkupExpects)
{
    const LessonContext en = lessonTestContext();
    const struct {
        const char *condition;
        bool expected;
    } cases[] = {
        {"isiOS", true},
        {"isAndroid", false},
        {"isiOS == true", true},
        {"isiOS == 1", true},        // 1 equals true numerically
        {"isiOS == 'true'", false},  // a boolean against a text that is not a number
        {"isiOS != false", true},
        {"original == en", true},
        {"original == 'en'", true},
        {"original == \"en\"", true},
        {"original != en", false},
        {"original==fr", false},
        {"typeVersion", false},      // no specialisation
        {"unknown == x", false},
        {"unknown != x", true},
        {"unknown == ''", false},
        {"unknown", false},
        {"   ", true},
        {"", true},
        {"isWeb", false},
        {"hasPacks != true", true},
        {"isMonoLingual == 0", true},
        {"original == 1", false},    // a text that is not a number never equals a number
    };
    for (const auto &c : cases)
        EXPECT_EQ(en.evaluateCondition(QString::fromUtf8(c.condition)), c.expected) << c.condition;

    const LessonContext special = lessonTestContext(QStringLiteral("es"), QStringLiteral("sanvo"));
    EXPECT_TRUE(special.evaluateCondition(QStringLiteral("typeVersion")));
    EXPECT_TRUE(special.evaluateCondition(QStringLiteral("typeVersion == sanvo")));
    EXPECT_FALSE(lessonTestContext(QStringLiteral("en"), QString()).evaluateCondition(QStringLiteral("typeVersion")));

    // Numbers compare by value whatever their writing; a numeric text against a number too.
    LessonContext numeric = lessonTestContext(QStringLiteral("12"));
    EXPECT_TRUE(numeric.evaluateCondition(QStringLiteral("original == 12.0")));
    EXPECT_TRUE(numeric.evaluateCondition(QStringLiteral("original == '12'")));
    EXPECT_FALSE(numeric.evaluateCondition(QStringLiteral("original == '12.0'")));
}

TEST(LessonPreprocessing, RemovesFalseConditionsAndFillsReplacementsInOrder)
{
    LessonContext c = lessonTestContext();
    c.replacements = {{QStringLiteral("originalLngName"), QStringLiteral("anglais")},
                      {QStringLiteral("nbCardKnown"), QStringLiteral("42")},
                      {QStringLiteral("wrap"), QStringLiteral("<b>not markup</b>")}};
    const struct {
        const char *html;
        const char *expected;
    } cases[] = {
        {R"(<div data-type="condition" data-condition="original == fr">gone</div><p>kept</p>)", "<p>kept</p>"},
        {R"(<div data-type="condition" data-condition="original == en">shown</div>)",
         R"(<div data-type="condition" data-condition="original == en">shown</div>)"},
        // No condition attribute: the block stays; a span is never a conditional block.
        {R"(<div data-type="condition">stays</div>)", R"(<div data-type="condition">stays</div>)"},
        {R"(<span data-type="condition" data-condition="isAndroid">span</span>)",
         R"(<span data-type="condition" data-condition="isAndroid">span</span>)"},
        {R"(<div data-type="condition" data-condition="   ">blank</div>)", R"(<div data-type="condition" data-condition="   ">blank</div>)"},
        // Nested: a false block inside a kept one goes; a kept one inside a removed one goes with it.
        {R"(<div><div data-type="condition" data-condition="isAndroid">a</div>b</div>)", "<div>b</div>"},
        {R"(<div data-type="condition" data-condition="isAndroid"><div data-type="condition" data-condition="isiOS">x</div></div>ok)", "ok"},
        // A replacement element with nested markup ends with only the text; the value is text.
        {R"(<p>Tu apprends l'<span class="originalLngName"><b>x</b><i>y</i></span> !</p>)", "<p>Tu apprends l'<span class=\"originalLngName\">anglais</span> !</p>"},
        {R"(<p class="nbCardKnown wide">?</p>)", "<p class=\"nbCardKnown wide\">42</p>"},
        {R"(<p class="wrap">x</p>)", "<p class=\"wrap\"><b>not markup</b></p>"},
        // The same class nested in itself: both end with the text.
        {R"(<div class="nbCardKnown"><span class="nbCardKnown">1</span></div>)", "<div class=\"nbCardKnown\">42</div>"},
        {R"(<p class="nbCardMature">?</p>)", "<p class=\"nbCardMature\">?</p>"},
    };
    for (const auto &t : cases)
        EXPECT_EQ(lessonTestPreprocess(QString::fromUtf8(t.html), c), QString::fromUtf8(t.expected)) << t.html;

    // Map order: an earlier entry's text can be replaced by a later entry of an enclosing class.
    LessonContext ordered = lessonTestContext();
    ordered.replacements = {{QStringLiteral("inner"), QStringLiteral("A")}, {QStringLiteral("outer"), QStringLiteral("B")}};
    EXPECT_EQ(lessonTestPreprocess(R"(<p class="outer"><span class="inner">x</span></p>)", ordered), "<p class=\"outer\">B</p>");
}

TEST(LessonEmbeddedCards, TagsAreTrimmedUniqueAndInDocumentOrder)
{
    EXPECT_EQ(embeddedCardTags(QStringLiteral(R"(<p><span class="cardsWithTag" id=" verb "></span>
        <span class="cardsWithTag" id="noun"></span><span class="cardsWithTag" id="verb"></span>
        <span class="cardsWithTag" id="  "></span><span class="cardsWithTag"></span>
        <div class="cardsWithTag" id="div"></div><span class="other" id="x"></span></p>)")),
              QStringList({QStringLiteral("verb"), QStringLiteral("noun")}));
    EXPECT_TRUE(embeddedCardTags(QString()).isEmpty());
}
