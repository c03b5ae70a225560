#include "core/utils/count_format.h"

#include <QLocale>

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

namespace tolva {

namespace {
icu::Locale icuLocale(const std::optional<QString> &name)
{
    QString n = name && !name->isEmpty() ? *name : QLocale().name();
    n.replace(QLatin1Char('-'), QLatin1Char('_'));
    return icu::Locale(n.toUtf8().constData());
}

QString toQString(const icu::UnicodeString &s)
{
    return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}

// Falls back to the C locale's digits when ICU cannot format (it never should for our seven).
template <class F>
QString formatWith(const std::optional<QString> &localeName, F apply, const QString &fallback)
{
    UErrorCode status = U_ZERO_ERROR;
    const auto formatter = icu::number::NumberFormatter::withLocale(icuLocale(localeName));
    const icu::UnicodeString text = apply(formatter, status).toString(status);
    if (U_FAILURE(status))
        return fallback;
    return toQString(text);
}
} // namespace

QString formatCount(qint64 count, const std::optional<QString> &localeName)
{
    return formatWith(
        localeName,
        [count](const icu::number::LocalizedNumberFormatter &f, UErrorCode &status) {
            return f.formatInt(count, status);
        },
        QString::number(count));
}

QString formatCompactCount(double value, const std::optional<QString> &localeName)
{
    return formatWith(
        localeName,
        [value](const icu::number::LocalizedNumberFormatter &f, UErrorCode &status) {
            return f.notation(icu::number::Notation::compactShort()).formatDouble(value, status);
        },
        QString::number(value));
}

} // namespace tolva
