#pragma once

// Course content (categories and cards in one learned and one translation language) into the
// course database. Decoding and row mapping run on a pool thread; the rows then go to the
// database worker in one job: one prepared statement per table, bound once per row, inside one
// transaction. The UI thread only hands the rows over.

#include "core/database/app_database.h"
#include "core/errors.h"

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <memory>

namespace tolva {

TOLVA_ERROR_TYPE(ContentTypeError, TolvaError)
TOLVA_ERROR_TYPE(ContentNullValueError, TolvaError)
// A document nested deeper than kMaxContentDepth levels; refused before it is decoded.
TOLVA_ERROR_TYPE(ContentTooDeepError, TolvaError)
// A document holding an object of more than kMaxOutsideJsonMembers members; refused while it is
// decoded.
TOLVA_ERROR_TYPE(ContentTooWideError, TolvaError)
// A number that no 64-bit integer holds (past the range, not finite) where an integer is read.
TOLVA_ERROR_TYPE(ContentRangeError, TolvaError)
// A replacement document without any card while the course has cards: the course is kept.
TOLVA_ERROR_TYPE(ContentWithoutCardsError, TolvaError)
// Content that the course cannot hold (an id outside the course's range, a NUL in a text), or a
// replacement that would take most of the installed course away: nothing is written, and the
// reason is logged (tag content).
TOLVA_ERROR_TYPE(ContentRefusedError, TolvaError)

// Real content is a handful of levels deep (document, list, card, licence object).
inline constexpr int kMaxContentDepth = 64;
// The texts of a card or a category are cut at this many bytes (of UTF-8), far past what a
// screen shows of them (kCardTextMaxChars); a lesson page's HTML at kContentPageMaxBytes.
inline constexpr size_t kContentTextMaxBytes = 16 * 1024;
inline constexpr size_t kContentPageMaxBytes = 256 * 1024;

// A replacement of a course's content: whole (a course or interface switch, whatever the
// course held), or an update of the same course, which keeps most of its cards.
enum class ContentReplacement { whole, update };

// The rows of one document, in the column order of the importer's statements.
struct ContentRows;

class ContentImporter {
public:
    ContentImporter(AppDatabasePtr db, QString learnedLanguage, QString translationLanguage);

    // Writes every category and card of the document; rows already present win. A card id
    // must lie above 0 and below the learner's own (kUserIdBase), and so must a category id
    // that is a number; a text holding a NUL is refused as well (ContentRefusedError). Texts
    // past their bound are cut (one log line).
    QCoro::Task<void> importContent(const nlohmann::ordered_json &document) const;
    // The same from the document's text; decoding happens off the UI thread too. With
    // `relink`, the card states are linked again in the same transaction.
    QCoro::Task<void> importContentText(QByteArray text, bool relink = false) const;

    CardsCompanion mapCard(const nlohmann::ordered_json &card) const;
    CategoriesCompanion mapCategory(const nlohmann::ordered_json &category) const;

    // Clear, import and relink as one transaction: a document that fails leaves the previous
    // content and the learner's links exactly as they were. A document without any card does
    // not replace a course that has cards (ContentWithoutCardsError); as an update, neither
    // does one that lacks more than half of the installed course's cards (ContentRefusedError).
    QCoro::Task<void> replaceContentText(QByteArray text, ContentReplacement how = ContentReplacement::whole) const;

    QCoro::Task<void> clearContent() const;
    // Points every card that has a state row at it again. Every start runs it: it writes only
    // when some card lacks its link, so that a start writes nothing that grows with the course.
    QCoro::Task<void> relinkCardStats() const;

private:
    enum class Write { Import, ImportAndRelink, Replace, Update };
    // Pool thread. The rows point into `document`; `owner` (when given) keeps it alive with them.
    std::shared_ptr<const ContentRows> rowsOf(const nlohmann::ordered_json &document,
                                              std::shared_ptr<const nlohmann::ordered_json> owner) const;
    QCoro::Task<std::shared_ptr<const ContentRows>> decode(QByteArray text) const;
    QCoro::Task<void> write(std::shared_ptr<const ContentRows> rows, Write how) const;

    AppDatabasePtr _db;
    QString _learned;
    QString _translation;
};

// The export stamp of a content file, read from its raw text without decoding it.
std::optional<qint64> extractContentExportDate(const QByteArray &text);

// Decodes a content document in time linear in its length; ContentTooDeepError past
// kMaxContentDepth levels, ContentTooWideError for an object of more than kMaxOutsideJsonMembers
// members, ContentTypeError for text that is not JSON.
nlohmann::ordered_json parseContentDocument(const QByteArray &text);

} // namespace tolva
