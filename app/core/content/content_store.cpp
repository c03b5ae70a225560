/*
 * Builds a course's content-store URLs from a replaceable base and parses the timestamp text
 * stored beside them. The base lives in a static slot, and setting an empty base restores
 * kContentStoreBase. Example: base B, course code "xx" and translation "zh" give
 * B/xx/sw/tolva_content_cn_xx.json.
 */
#include "core/content/content_store.h"

#include <QRegularExpression>

namespace tolva {

namespace {
QString &baseSlot()
{
    static QString base = kContentStoreBase;
    return base;
}

std::optional<qint64> decimal(QStringView digits)
{
    bool ok = false;
    const qint64 v = digits.toLongLong(&ok, 10);
    // The result is nullopt when conversion fails, including for values too large for qint64.
    return ok ? std::optional<qint64>(v) : std::nullopt;
}
// zh and ja are written cn and jp towards the content store; other codes stay.
QString storeLanguageCode(const QString &code)
{
    if (code == QLatin1String("zh"))
        return QStringLiteral("cn");
    if (code == QLatin1String("ja"))
        return QStringLiteral("jp");
    return code;
}
} // namespace

QString contentStoreBase()
{
    return baseSlot();
}

void setContentStoreBase(const QString &base)
{
    baseSlot() = base.isEmpty() ? kContentStoreBase : base;
}

QUrl containerContentUrl(const Course &course, const QString &translation)
{
    const QString code = course.code();
    return QUrl(contentStoreBase() + QLatin1Char('/') + code + QStringLiteral("/sw/tolva_content_") +
                storeLanguageCode(translation) + QLatin1Char('_') + code + QStringLiteral(".json"));
}

QUrl contentTimestampUrl(const Course &course)
{
    return QUrl(contentStoreBase() + QLatin1Char('/') + course.code() + QStringLiteral("/sw/timestamp.txt"));
}

std::optional<qint64> parseContentTimestamp(const QString &text)
{
    // Only the text before the first ';' counts, after trimming: "123 ;abc" yields 123.
    const QString first = text.section(QLatin1Char(';'), 0, 0).trimmed();
    // Digits only, with an optional sign: "12 34" or "0x1F" are not stamps.
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    if (!integer.match(first).hasMatch())
        return std::nullopt;
    // The pattern allows any number of digits, so a 25-digit stamp passes it and then becomes
    // nullopt here.
    return decimal(first);
}


} // namespace tolva
