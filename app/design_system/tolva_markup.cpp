/*
 * Turns card HTML into the text QML shows and speaks: styledText splits it into capped runs and
 * swaps the brand's yellow and red for the given colours, wrapsAnywhere checks those same runs for
 * an overlong word, and the spoken helpers reduce markup to simplified plain text.
 */
#include "design_system/tolva_markup.h"

#include "core/utils/html_text.h"
#include "design_system/tolva_theme.h"

#include <QTextDocument>
#include <QTextDocumentFragment>

namespace tolva {

QString TolvaMarkup::styledText(const QString &html, bool indicationTappable, const QColor &highlight,
                                const QColor &emphasis) const
{
    std::vector<CardTextRun> runs = capCardRuns(cardHtmlSpans(html, indicationTappable));
    // The runs carry the brand's yellow and red, which read at 1.4:1 and 3.6:1 on a white card.
    for (CardTextRun &run : runs) {
        // An invalid colour leaves that brand colour as it is.
        if (run.color == brand::yellow && highlight.isValid())
            run.color = highlight;
        else if (run.color == brand::red && emphasis.isValid())
            run.color = emphasis;
    }
    return cardRunsToStyledText(runs);
}

bool TolvaMarkup::wrapsAnywhere(const QString &html) const
{
    return hasWordLongerThan(capCardRuns(cardHtmlSpans(html, false)));
}

QString TolvaMarkup::stripHtml(const QString &html) const
{
    return tolva::stripHtml(html);
}

QString TolvaMarkup::decodeHtmlEntities(const QString &text) const
{
    return tolva::decodeHtmlEntities(text);
}

QString TolvaMarkup::spokenText(const QString &markup) const
{
    return QTextDocumentFragment::fromHtml(markup).toPlainText().simplified();
}

QString TolvaMarkup::breakableAddress(const QString &address) const
{
    QString out;
    out.reserve(address.size() + 8);
    for (const QChar c : address) {
        out += c;
        // A zero-width space after each separator lets a long address wrap there without showing
        // any mark.
        if (c == QLatin1Char('@') || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('+'))
            out += QChar(0x200B);
    }
    return out;
}

QString TolvaMarkup::spokenList(const QStringList &texts) const
{
    QString out;
    for (const QString &text : texts) {
        // Plain texts stay as they are ("a < b"); only what looks like markup is decoded.
        const QString words = Qt::mightBeRichText(text) ? spokenText(text) : text.simplified();
        // Texts that are empty after simplifying are skipped, so no stray comma appears.
        if (words.isEmpty())
            continue;
        if (!out.isEmpty())
            out += QStringView(u".,:;!?…").contains(out.back()) ? QStringLiteral(" ") : QStringLiteral(", ");
        out += words;
    }
    return out;
}

} // namespace tolva
