#include "design_system/tolva_markup.h"

#include "core/utils/html_text.h"

#include <QTextDocument>
#include <QTextDocumentFragment>

namespace tolva {

QString TolvaMarkup::styledText(const QString &html, bool indicationTappable) const
{
    return cardRunsToStyledText(capCardRuns(cardHtmlSpans(html, indicationTappable)));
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

QString TolvaMarkup::spokenList(const QStringList &texts) const
{
    QString out;
    for (const QString &text : texts) {
        // Plain texts stay as they are ("a < b"); only what looks like markup is decoded.
        const QString words = Qt::mightBeRichText(text) ? spokenText(text) : text.simplified();
        if (words.isEmpty())
            continue;
        if (!out.isEmpty())
            out += QStringView(u".,:;!?…").contains(out.back()) ? QStringLiteral(" ") : QStringLiteral(", ");
        out += words;
    }
    return out;
}

} // namespace tolva
