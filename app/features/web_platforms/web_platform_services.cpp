/*
 * Reports the academy tab as hidden and records each opened academy path in a list that
 * openedAcademyPages returns. It also builds the academy's language query.
 */
#include "features/web_platforms/web_platform_services.h"

#include "core/utils/query_value.h"

namespace tolva {
namespace {
QStringList g_opened;
}

const FutureProvider<bool> academyTabVisibleProvider(QStringLiteral("academyTabVisibleProvider"),
                                                     [](Ref) -> QCoro::Task<bool> { co_return false; });

void openAcademyPage(const QString &path, const QString &)
{
    g_opened << path;
}

QString academyLangQuery(const QString &uiLanguage, const QString &targetLanguage)
{
    QStringList parts;
    // For example, "fr" and "de" give "?lang=fr&target_lang=de", while "nl" with no target gives
    // empty text.
    for (const char *offered : kAcademyLanguages) {
        if (uiLanguage == QLatin1String(offered))
            parts << QStringLiteral("lang=") + uiLanguage;
    }
    if (!targetLanguage.isEmpty())
        parts << QStringLiteral("target_lang=") + encodeQueryValue(targetLanguage);
    return parts.isEmpty() ? QString() : QLatin1Char('?') + parts.join(QLatin1Char('&'));
}

QStringList openedAcademyPages()
{
    return g_opened;
}

} // namespace tolva
