/*
 * Evaluates the small condition language that lesson pages use and edits a parsed page to fit a
 * LessonContext. It drops condition divs whose test fails and puts a replacement text into
 * elements that carry a replacement class. A condition has the form "variable", "variable ==
 * literal" or "variable != literal". The variable comes from the context, the literal is read as
 * text, boolean or number, and values of different kinds are compared as numbers.
 * lessonDomNeedsPreprocessing answers in advance whether preprocessLessonDom would change
 * anything. The page is also searched for the tags of its embedded card lists.
 */
#include "features/exploration/lesson_html.h"

#include <QRegularExpression>


namespace tolva {

namespace {

// none, boolean, integer, decimal, text: the kinds the condition language compares.
using LessonValue = std::variant<std::monostate, bool, qint64, double, QString>;

// Accepts only whole numbers or decimals with an optional exponent after trimming, so " 1.5e3 "
// gives 1500, while "0x10" and "1,5" give none.
std::optional<double> lessonNumberOf(const QString &text)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?\\d+$"));
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString t = text.trimmed();
    if (integer.match(t).hasMatch() || decimal.match(t).hasMatch()) {
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (ok)
            return d;
    }
    return std::nullopt;
}

LessonValue lessonParseLiteral(const QString &text)
{
    // A quoted literal stays text without its quotes, for example 'abc' gives abc; a single quote
    // character is shorter than two and stays as it is.
    if (text.size() >= 2
        && ((text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\'')))
            || (text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))))
        return text.mid(1, text.size() - 2);
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    static const QRegularExpression integer(QStringLiteral("^[+-]?\\d+$"));
    // An integer too large for qint64 fails toLongLong and is then read as a double by
    // lessonNumberOf.
    if (integer.match(text).hasMatch()) {
        bool ok = false;
        const qint64 n = text.toLongLong(&ok);
        if (ok)
            return n;
    }
    if (const auto d = lessonNumberOf(text))
        return *d;
    // An unquoted word that is not a number stays text, so typeVersion == beta compares with
    // "beta".
    return text;
}

// Only true and a non-empty text count as true; a number, even 1, and none count as false.
bool lessonTruthy(const LessonValue &v)
{
    if (const bool *b = std::get_if<bool>(&v))
        return *b;
    if (const QString *s = std::get_if<QString>(&v))
        return !s->isEmpty();
    return false;
}

std::optional<double> lessonAsNumber(const LessonValue &v)
{
    if (const bool *b = std::get_if<bool>(&v))
        return *b ? 1.0 : 0.0;
    if (const qint64 *n = std::get_if<qint64>(&v))
        return static_cast<double>(*n);
    if (const double *d = std::get_if<double>(&v))
        return *d;
    if (const QString *s = std::get_if<QString>(&v))
        return lessonNumberOf(*s);
    return std::nullopt;
}

bool lessonLooseEquals(const LessonValue &a, const LessonValue &b)
{
    // An unknown or empty variable equals nothing, so "x == 1" is false and "x != 1" is true.
    if (std::holds_alternative<std::monostate>(a))
        return false;
    if (a.index() == b.index())
        return a == b;
    // Different kinds are compared as numbers. The text "2" equals the integer 2 because both
    // become 2.0, and true equals 1; a text that is not numeric equals no number.
    const auto x = lessonAsNumber(a), y = lessonAsNumber(b);
    return x && y && *x == *y;
}

LessonValue lessonResolveVar(const LessonContext &c, const QString &name)
{
    if (name == QLatin1String("original"))
        return c.original;
    if (name == QLatin1String("typeVersion")) {
        // An empty typeVersion counts as no value, the same as a missing one.
        if (c.typeVersion && !c.typeVersion->isEmpty())
            return *c.typeVersion;
        return std::monostate{};
    }
    if (name == QLatin1String("isAndroid"))
        return c.isAndroid;
    if (name == QLatin1String("isiOS"))
        return c.isiOS;
    // These three are fixed for this application, whatever the context holds.
    if (name == QLatin1String("isWeb") || name == QLatin1String("hasPacks") || name == QLatin1String("isMonoLingual"))
        return false;
    // Any other name resolves to none.
    return std::monostate{};
}

} // namespace

bool LessonContext::evaluateCondition(const QString &condition) const
{
    const QString c = condition.trimmed();
    // A div with an empty condition is always kept.
    if (c.isEmpty())
        return true;
    // The left side is matched lazily, so the split comes at the first operator: "a == b == c"
    // compares a with the literal "b == c".
    static const QRegularExpression comparison(QStringLiteral("^(.+?)\\s*(==|!=)\\s*(.+)$"));
    const auto m = comparison.match(c);
    // Without an operator, the whole text is a variable name tested for truth, for example
    // "isAndroid".
    if (!m.hasMatch())
        return lessonTruthy(lessonResolveVar(*this, c));
    const LessonValue left = lessonResolveVar(*this, m.captured(1).trimmed());
    const LessonValue right = lessonParseLiteral(m.captured(3).trimmed());
    const bool equal = lessonLooseEquals(left, right);
    return m.captured(2) == QLatin1String("==") ? equal : !equal;
}

void preprocessLessonDom(HtmlNode &root, const LessonContext &context)
{
    // All divs are collected before any removal, so the pointers are taken from the tree as it was
    // parsed.
    const auto divs = root.descendants([](const HtmlNode &n) { return n.isElement() && n.name() == QLatin1String("div"); });
    // Removed blocks are kept until the end: a div inside a removed one is still in the list.
    std::vector<std::unique_ptr<HtmlNode>> removed;
    for (HtmlNode *div : divs) {
        if (div->attribute(QStringLiteral("data-type")) != QStringLiteral("condition"))
            continue;
        const auto condition = div->attribute(QStringLiteral("data-condition"));
        // A condition div without data-condition is kept.
        if (!condition || context.evaluateCondition(*condition))
            continue;
        if (HtmlNode *parent = div->parent())
            removed.push_back(parent->removeChild(div));
    }
    for (const auto &[key, value] : context.replacements) {
        // An element of the class nested in another is emptied after its ancestor dropped it:
        // its old children stay alive until the end.
        for (HtmlNode *element : root.allWithClass(key)) {
            for (auto &child : element->takeChildren())
                removed.push_back(std::move(child));
            // Every child is replaced by one text node with the value, so any markup inside the
            // element is lost.
            element->appendChild(HtmlNode::text(value));
        }
    }
}

bool lessonDomNeedsPreprocessing(const HtmlNode &root, const LessonContext &context)
{
    // Uses the same tests as preprocessLessonDom and stops at the first node that would be removed
    // or rewritten.
    return root.firstDescendant([&](const HtmlNode &n) {
        if (!n.isElement())
            return false;
        if (n.name() == QLatin1String("div") && n.attribute(QStringLiteral("data-type")) == QStringLiteral("condition")) {
            const auto condition = n.attribute(QStringLiteral("data-condition"));
            if (condition && !context.evaluateCondition(*condition))
                return true;
        }
        for (const auto &[key, value] : context.replacements) {
            if (n.hasClass(key))
                return true;
        }
        return false;
    }) != nullptr;
}

QStringList embeddedCardTags(const QString &html)
{
    // Parses the HTML once just for this search; the tree is freed on return.
    const HtmlDocument doc = HtmlDocument::parse(html);
    return doc.body ? embeddedCardTags(*doc.body) : QStringList();
}

QStringList embeddedCardTags(const HtmlNode &body)
{
    QStringList tags;
    for (const HtmlNode *span : body.allWithClass(QStringLiteral("cardsWithTag"), QStringLiteral("span"))) {
        const QString id = span->attribute(QStringLiteral("id")).value_or(QString()).trimmed();
        // Each id is kept once, trimmed, in order of first appearance; a span without an id or
        // with a blank one is skipped.
        if (!id.isEmpty() && !tags.contains(id))
            tags.append(id);
    }
    return tags;
}

} // namespace tolva
