#include "features/content/content_store.h"

#include "core/number_text.h"

namespace tolva {

namespace {
QString &baseSlot()
{
    static QString base = kContentStoreBase;
    return base;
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
                contentLanguageCode(translation) + QLatin1Char('_') + code + QStringLiteral(".json"));
}

QUrl contentTimestampUrl(const Course &course)
{
    return QUrl(contentStoreBase() + QLatin1Char('/') + course.code() + QStringLiteral("/sw/timestamp.txt"));
}

std::optional<qint64> parseContentTimestamp(const QString &text)
{
    const QString first = text.section(QLatin1Char(';'), 0, 0).trimmed();
    // Digits only, with an optional sign: "12 34" or "0x1F" are not stamps.
    return parseIntegerText(first);
}


} // namespace tolva
