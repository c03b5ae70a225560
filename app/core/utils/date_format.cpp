/*
 * Formats dates through ICU, by skeleton or by explicit pattern, in a named or the default locale,
 * and falls back to the ISO date when ICU yields no usable formatter. numericDateTimeText formats
 * with Qt alone.
 */
#include "core/utils/date_format.h"

#include <QLocale>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <memory>

namespace tolva {

namespace {
icu::Locale dateFormatLocale(const std::optional<QString> &name)
{
    // An absent or empty name uses the default QLocale, and "fr-FR" becomes "fr_FR" for ICU.
    QString n = name && !name->isEmpty() ? *name : QLocale().name();
    n.replace(QLatin1Char('-'), QLatin1Char('_'));
    return icu::Locale(n.toUtf8().constData());
}

icu::UnicodeString dateFormatIcuText(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t *>(text.utf16()), int32_t(text.size()));
}

QString dateFormatApply(icu::DateFormat *format, const QDateTime &date, UErrorCode status)
{
    // A missing formatter or a failed creation status gives the ISO date, such as "2025-03-07".
    if (!format || U_FAILURE(status))
        return date.date().toString(Qt::ISODate);
    icu::UnicodeString out;
    // ICU takes the instant as milliseconds since the epoch.
    format->format(UDate(date.toMSecsSinceEpoch()), out);
    return QString(reinterpret_cast<const QChar *>(out.getBuffer()), out.length());
}
} // namespace

QString formatDateSkeleton(const QDateTime &date, const QString &skeleton, const std::optional<QString> &localeName)
{
    UErrorCode status = U_ZERO_ERROR;
    // The created formatter is owned here and freed on return.
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createInstanceForSkeleton(dateFormatIcuText(skeleton), dateFormatLocale(localeName), status));
    return dateFormatApply(format.get(), date, status);
}

QString formatDatePattern(const QDateTime &date, const QString &pattern, const std::optional<QString> &localeName)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(dateFormatIcuText(pattern), dateFormatLocale(localeName), status);
    return dateFormatApply(&format, date, status);
}

QString numericDateTimeText(const QDateTime &date)
{
    // The date is converted to local time first, so the figures match the device clock.
    return date.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

} // namespace tolva
