/*
 * Builds the content store's two addresses for a course from a given base and reads the timestamp
 * file's text as a stamp.
 */
#include "features/content/content_store.h"

#include "core/number_text.h"

namespace tolva {

const Provider<QString> contentStoreBaseProvider(QStringLiteral("contentStoreBaseProvider"),
                                                [](Ref &) { return kContentStoreBase; });

QUrl containerContentUrl(const QString &storeBase, const Course &course, const QString &translation)
{
    const QString code = course.code();
    // The course code appears twice, once as folder and once as the file name's last part, while
    // the translation passes through contentLanguageCode; with course code "de", the file is
    // <base>/de/sw/…_<mapped translation>_de.json.
    return QUrl(storeBase + QLatin1Char('/') + code + QStringLiteral("/sw/tolva_content_") +
                contentLanguageCode(translation) + QLatin1Char('_') + code + QStringLiteral(".json"));
}

QUrl contentTimestampUrl(const QString &storeBase, const Course &course)
{
    return QUrl(storeBase + QLatin1Char('/') + course.code() + QStringLiteral("/sw/timestamp.txt"));
}

std::optional<qint64> parseContentTimestamp(const QString &text)
{
    // Text without any ';' is taken whole, so "  42 ; note" and "42" both give 42.
    const QString first = text.section(QLatin1Char(';'), 0, 0).trimmed();
    // Digits only, with an optional sign: "12 34" or "0x1F" are not stamps.
    return parseIntegerText(first);
}


} // namespace tolva
