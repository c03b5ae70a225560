#pragma once

// Course content (categories and cards in one learned and one translation language) into the
// course database. Decoding and row mapping run on a pool thread; all rows go to the database
// in one batch, that is one transaction.

#include "core/database/app_database.h"
#include "core/errors.h"

#include <QByteArray>

#include <nlohmann/json.hpp>

namespace tolva {

TOLVA_ERROR_TYPE(ContentTypeError, TolvaError)
TOLVA_ERROR_TYPE(ContentNullValueError, TolvaError)

class ContentImporter {
public:
    ContentImporter(AppDatabasePtr db, QString learnedLanguage, QString translationLanguage);

    // Writes every category and card of the document; rows already present win.
    QCoro::Task<void> importContent(const nlohmann::ordered_json &document) const;
    // The same from the document's text; decoding happens off the UI thread too.
    QCoro::Task<void> importContentText(QByteArray text) const;

    CardsCompanion mapCard(const nlohmann::ordered_json &card) const;
    CategoriesCompanion mapCategory(const nlohmann::ordered_json &category) const;
    // Every category row, then every card row, each ignored when its key exists.
    Batch buildBatch(const nlohmann::ordered_json &document) const;

    // Clear, import and relink as one transaction: a document that fails leaves the previous
    // content and the learner's links exactly as they were.
    QCoro::Task<void> replaceContentText(QByteArray text) const;

    QCoro::Task<void> clearContent() const;
    // Points every card that has a state row at it again.
    QCoro::Task<void> relinkCardStats() const;

private:
    AppDatabasePtr _db;
    QString _learned;
    QString _translation;
};

// The export stamp of a content file, read from its raw text without decoding it.
std::optional<qint64> extractContentExportDate(const QByteArray &text);

// Conversions of content values, shared with other readers of content documents.
namespace content_value {
SqlValue text(const nlohmann::ordered_json *value);
SqlValue textOrJson(const nlohmann::ordered_json *value);
SqlValue integer(const nlohmann::ordered_json *value);
} // namespace content_value

} // namespace tolva
