/*
 * Assigns the configured cohort to first runs before local midnight of the configured ISO date; an
 * unknown run or an unreadable date gives empty.
 */
#include "features/telemetry/cohort.h"

namespace tolva {

QString resolveCohort(const std::optional<QDateTime> &firstRunAt, const AppConfig &config)
{
    if (!firstRunAt || !firstRunAt->isValid())
        return {};
    const QDate cutOffDate = QDate::fromString(config.cohortDate, Qt::ISODate);
    if (!cutOffDate.isValid())
        return {};
    const QDateTime cutOff(cutOffDate, QTime(0, 0), Qt::LocalTime);
    // A run exactly at the cut-off gets no cohort.
    return *firstRunAt < cutOff ? config.cohortName : QString();
}

} // namespace tolva
