/*
 * Builds SQL fragments as strings for other queries to embed: the level expression for an
 * objective, the filter on cards counted per level, and the learnt-card condition.
 */
#include "features/cards/level_correction.h"

namespace tolva {

QString correctedLevelSql(const std::optional<QString> &objective, int learnerLevel)
{
    // Speaking uses the speaking level when set, otherwise the plain level.
    if (objective == QStringLiteral("speak"))
        return QStringLiteral("coalesce(lvlSpeak, level)");
    if (objective == QStringLiteral("study") || objective == QStringLiteral("exam"))
        // The level is an integer the application holds, never outside text.
        return QStringLiteral("(case when level is not null and tags like '%lvl_travel%' and level >= ") + QString::number(learnerLevel)
            + QStringLiteral(" then max(0, level + 5) else level end)");
    // An absent or other objective uses the stored level.
    return QStringLiteral("level");
}

QString levelCardCountWhere()
{
    // Commas around the tags make only whole tags match: "memory,a" becomes ",memory,a,", which
    // does not contain ",mem,".
    return QStringLiteral("(card.genre IS NULL OR card.genre <> 'START_WIZARD') AND (card.tags IS NULL OR ((',' || card.tags || ',') "
                          "NOT LIKE '%,mem,%' AND (',' || card.tags || ',') NOT LIKE '%,mature,%')) AND ")
        + QStringLiteral("(card.typeCard is null or (card.typeCard <> 'PAGE' and card.typeCard <> 'PAGE_GEN'))") + QLatin1Char(' ');
}

QString learntCardSql()
{
    return QStringLiteral("(card_stat.tState > -1 OR card_stat.reponseNb >= 1)");
}

} // namespace tolva
