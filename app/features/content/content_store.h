#pragma once

// The maker's content store: one JSON content file per course and translation language and
// one timestamp file per course, served over HTTPS without authentication.
//
//   <base>/<course code>/sw/tolva_content_<translation code>_<course code>.json
//   <base>/<course code>/sw/timestamp.txt

#include "core/state/provider_container.h"
#include "features/product/course.h"

#include <QString>
#include <QUrl>

#include <optional>

// The export stamp of a content file: extractContentExportDate in features/content/content_importer.h.

namespace tolva {

// The store's root address followed by "/ios".
inline const QString kContentStoreBase = QStringLiteral("https://content.quendrel.app/ios");

// The base in use: kContentStoreBase unless the start-up was given another (trial services, tests).
extern const Provider<QString> contentStoreBaseProvider;

QUrl containerContentUrl(const QString &storeBase, const Course &course, const QString &translation);
QUrl contentTimestampUrl(const QString &storeBase, const Course &course);

// The first ';'-separated field, trimmed, as a decimal integer; none otherwise.
std::optional<qint64> parseContentTimestamp(const QString &text);


} // namespace tolva
