#include "design_system/tolva_markup.h"

#include "core/utils/html_text.h"

namespace tolva {

QString TolvaMarkup::styledText(const QString &html, bool indicationTappable) const
{
    return cardRunsToStyledText(cardHtmlSpans(html, indicationTappable));
}

QString TolvaMarkup::stripHtml(const QString &html) const
{
    return tolva::stripHtml(html);
}

QString TolvaMarkup::decodeHtmlEntities(const QString &text) const
{
    return tolva::decodeHtmlEntities(text);
}

} // namespace tolva
