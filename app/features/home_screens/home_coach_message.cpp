/*
 * Picks the classic home's coach message from localized texts and fills its counter spans by
 * regular expression. It then parses the HTML with gumbo into a flat list of spans: plain text,
 * counters, links, and line or paragraph breaks. The spans become limited styled text for a QML
 * Text in which each link carries its span's index, so the caller finds the tapped link's href in
 * the spans it kept. coachLinkLocation maps that href to a route.
 */
#include "features/home_screens/home_coach_message.h"

#include "features/learning_screens/learning_session.h"
#include "l10n/language_labels.h"
#include "l10n/app_localizations.h"

#include <QRegularExpression>

#include <gumbo.h>

namespace tolva {

// Counters are never blank and breaks always are, so trailing breaks get trimmed but a trailing
// counter stays. Text and links are blank when their text is only whitespace.
bool CoachSpan::isBlank() const
{
    switch (kind) {
    case Counter:
        return false;
    case Break:
        return true;
    default:
        return text.trimmed().isEmpty();
    }
}

QString homeCoachMessageHtml(const AppLocalizations &texts, int cap, int known, const QString &targetLanguage, int due)
{
    // Checked first: with nothing known, the first-launch text wins whatever the due count.
    if (known == 0) {
        QString html = texts.message(QStringLiteral("messageHomeFirstLaunch"));
        return html.replace(QStringLiteral("originalLngName"), languageLabel(texts, targetLanguage));
    }
    const QString toReview = QStringLiteral("nbCardToReview");
    // From cap due cards on, only the catch-up text is shown, without the known count. With cap
    // 50, due 60 takes this branch and due 49 does not.
    if (due >= cap)
        return fillCounterSpan(texts.message(QStringLiteral("messageHomeLotToReview")), toReview, limitedReviewCountLabel(due, cap));
    QString html = fillCounterSpan(texts.message(QStringLiteral("messageHomeNbKnown")), QStringLiteral("nbCardKnown"), QString::number(known));
    if (due > 0)
        html += fillCounterSpan(texts.message(QStringLiteral("messageHomeNbToReview")), toReview, limitedReviewCountLabel(due, cap));
    else
        html += texts.message(QStringLiteral("messageHomeNoReview"));
    return html;
}

QString fillCounterSpan(const QString &html, const QString &id, const QString &value)
{
    // The lazy .*? stops at the first closing tag, so <span id="nbCardKnown">0</span> with value
    // 12 becomes <span id="nbCardKnown">12</span>. Text between matches is copied unchanged, and
    // with no match the input comes back as is.
    const QRegularExpression span(QStringLiteral("(<span[^>]*id=\"") + id + QStringLiteral("\"[^>]*>).*?(</span>)"),
                                  QRegularExpression::DotMatchesEverythingOption);
    QString out;
    qsizetype from = 0;
    auto it = span.globalMatch(html);
    while (it.hasNext()) {
        const auto match = it.next();
        out += html.mid(from, match.capturedStart() - from) + match.captured(1) + value + match.captured(2);
        from = match.capturedEnd();
    }
    return out + html.mid(from);
}

namespace {

QString coachNormalise(QString text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Non-breaking spaces count as spaces, then every whitespace run collapses to one space.
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    return text.replace(blanks, QStringLiteral(" "));
}

// The raw, unnormalised text of all descendants, for link and counter text.
QString coachTextContent(const GumboNode *node)
{
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA)
        return QString::fromUtf8(node->v.text.text);
    if (node->type != GUMBO_NODE_ELEMENT)
        return {};
    QString out;
    const GumboVector &children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i)
        out += coachTextContent(static_cast<const GumboNode *>(children.data[i]));
    return out;
}

QString coachAttribute(const GumboNode *node, const char *name)
{
    const GumboAttribute *attribute = gumbo_get_attribute(&node->v.element.attributes, name);
    return attribute ? QString::fromUtf8(attribute->value) : QString();
}

void coachSpansFor(const GumboNode *node, std::vector<CoachSpan> &out);

void coachChildSpans(const GumboNode *node, std::vector<CoachSpan> &out)
{
    const GumboVector &children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i)
        coachSpansFor(static_cast<const GumboNode *>(children.data[i]), out);
}

void coachSpansFor(const GumboNode *node, std::vector<CoachSpan> &out)
{
    // Normalised but not trimmed, so the spaces beside a link survive; whitespace-only text adds
    // no span.
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA) {
        const QString text = coachNormalise(QString::fromUtf8(node->v.text.text));
        if (!text.trimmed().isEmpty())
            out.push_back(CoachSpan::plain(text));
        return;
    }
    if (node->type != GUMBO_NODE_ELEMENT)
        return;
    switch (node->v.element.tag) {
    case GUMBO_TAG_A:
        // A link is one span whatever its inner markup: its whole text, flattened and trimmed,
        // plus its href.
        out.push_back(CoachSpan::link(coachNormalise(coachTextContent(node)).trimmed(), coachAttribute(node, "href")));
        return;
    case GUMBO_TAG_SPAN:
        // A span whose class contains nbCard becomes a counter, or nothing if its text is empty.
        // Any other span is looked through.
        if (coachAttribute(node, "class").contains(QLatin1String("nbCard"))) {
            const QString text = coachNormalise(coachTextContent(node)).trimmed();
            if (!text.isEmpty())
                out.push_back(CoachSpan::counter(text));
            return;
        }
        coachChildSpans(node, out);
        return;
    case GUMBO_TAG_BR:
        out.push_back(CoachSpan::lineBreak(false));
        return;
    // The paragraph's content comes first, then a paragraph break. The break after the last
    // paragraph is dropped by parseCoachMessage.
    case GUMBO_TAG_P:
        coachChildSpans(node, out);
        out.push_back(CoachSpan::lineBreak(true));
        return;
    default:
        coachChildSpans(node, out);
        return;
    }
}

// Depth-first search for the body element. Gumbo follows HTML5 parsing, which creates a body even
// for a bare fragment.
const GumboNode *coachBody(const GumboNode *node)
{
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT)
        return nullptr;
    if (node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == GUMBO_TAG_BODY)
        return node;
    const GumboVector &children = node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i)
        if (const GumboNode *body = coachBody(static_cast<const GumboNode *>(children.data[i])))
            return body;
    return nullptr;
}

} // namespace

std::vector<CoachSpan> parseCoachMessage(const QString &html)
{
    const QByteArray utf8 = html.toUtf8();
    GumboOutput *output = gumbo_parse_with_options(&kGumboDefaultOptions, utf8.constData(), size_t(utf8.size()));
    std::vector<CoachSpan> spans;
    if (const GumboNode *body = coachBody(output->document))
        coachChildSpans(body, spans);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    while (!spans.empty() && spans.back().isBlank())
        spans.pop_back();
    return spans;
}

QString coachSpansToStyledText(const std::vector<CoachSpan> &spans, const QString &counterColor, const QString &linkColor)
{
    QString out;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const CoachSpan &span = spans[i];
        const QString text = span.text.toHtmlEscaped();
        switch (span.kind) {
        case CoachSpan::Text:
            out += text;
            break;
        case CoachSpan::Counter:
            out += QStringLiteral("<b><font color=\"%1\">%2</font></b>").arg(counterColor, text);
            break;
        case CoachSpan::Link:
            // The href is the span's index, for example coach:3 for spans[3]. .arg(i) fills %1
            // before the second call fills %2 and %3.
            out += QStringLiteral("<a href=\"coach:%1\"><font color=\"%2\">%3</font></a>").arg(i).arg(linkColor, text);
            break;
        case CoachSpan::Break:
            out += span.paragraph ? QStringLiteral("<br><br>") : QStringLiteral("<br>");
            break;
        }
    }
    return out;
}

std::optional<QString> coachLinkLocation(const QString &href)
{
    static const QRegularExpression page(QStringLiteral("#page(?:full)?/(\\d+)"));
    // Checked in this order: a dialog link, then the new-card link, then a page link. A page
    // link's number becomes the card id, so "#pagefull/42" gives "/card/42".
    if (href.contains(QLatin1String("#dialog")))
        return QStringLiteral("/dialogs");
    if (href.contains(QLatin1String("card/new")))
        return QStringLiteral("/explore/card/new");
    const auto match = page.match(href);
    if (match.hasMatch())
        return QStringLiteral("/card/") + match.captured(1);
    return std::nullopt;
}

} // namespace tolva
