#include "core/utils/count_format.h"

#include <QLocale>
#include <QMutex>

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include <map>
#include <utility>

namespace tolva {

namespace {
icu::Locale icuLocale(QString n)
{
    n.replace(QLatin1Char('-'), QLatin1Char('_'));
    return icu::Locale(n.toUtf8().constData());
}

QString toQString(const icu::UnicodeString &s)
{
    return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}

// One formatter per locale and notation, kept: a formatter builds its pipeline (the locale's
// symbols and patterns) on each of its first uses, and a new one for every count cost the home
// a fraction of a millisecond per figure. A formatter is immutable and formats from any thread.
const icu::number::LocalizedNumberFormatter &formatterFor(const std::optional<QString> &localeName, bool compact)
{
    static QMutex mutex;
    static std::map<std::pair<QString, bool>, icu::number::LocalizedNumberFormatter> formatters;
    const QString name = localeName && !localeName->isEmpty() ? *localeName : QLocale().name();
    const QMutexLocker lock(&mutex);
    auto found = formatters.find({name, compact});
    if (found == formatters.end()) {
        auto formatter = icu::number::NumberFormatter::withLocale(icuLocale(name));
        if (compact)
            formatter = formatter.notation(icu::number::Notation::compactShort());
        found = formatters.emplace(std::make_pair(name, compact), std::move(formatter)).first;
    }
    return found->second;
}

// Falls back to the C locale's digits when ICU cannot format (it never should for our seven).
template <class F>
QString formatWith(const std::optional<QString> &localeName, bool compact, F apply, const QString &fallback)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = apply(formatterFor(localeName, compact), status).toString(status);
    if (U_FAILURE(status))
        return fallback;
    return toQString(text);
}
} // namespace

QString formatCount(qint64 count, const std::optional<QString> &localeName)
{
    return formatWith(
        localeName, false,
        [count](const icu::number::LocalizedNumberFormatter &f, UErrorCode &status) {
            return f.formatInt(count, status);
        },
        QString::number(count));
}

QString formatCompactCount(double value, const std::optional<QString> &localeName)
{
    return formatWith(
        localeName, true,
        [value](const icu::number::LocalizedNumberFormatter &f, UErrorCode &status) {
            return f.formatDouble(value, status);
        },
        QString::number(value));
}

} // namespace tolva
