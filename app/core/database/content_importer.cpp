/*
 * Turns a course content JSON document into card and category rows and writes them as one Batch.
 * content_value maps loose JSON to SqlValue: an absent value, null or the string "null" becomes
 * SQL NULL, and integers accept whole numbers, floats truncated toward zero and plain decimal
 * strings. ContentImporter maps each object under "categories" and then under "cards" to an insert
 * in InsertOrIgnore mode; it reads language-dependent keys built from the learned and translation
 * codes. Parsing and mapping run off the UI thread, and only the finished Batch reaches the
 * database. replaceContentText also empties both tables and relinks card stats within that same
 * batch.
 */
#include "core/database/content_importer.h"

#include "core/async.h"
#include "core/number_text.h"

#include <QCoroFuture>
#include <QRegularExpression>
#include <QtConcurrent>

#include <cmath>
#include <variant>

namespace tolva {

using json = nlohmann::ordered_json;

namespace {
json parseContent(const QByteArray &text)
{
    try {
        // Parser failures are rethrown as ContentTypeError carrying the parser's message.
        return json::parse(text.constData(), text.constData() + text.size());
    } catch (const json::exception &e) {
        throw ContentTypeError(QStringLiteral("the content is not valid JSON: ") + QString::fromUtf8(e.what()));
    }
}

// For every card whose id appears as a card_stat.card_id, card_stat_id is pointed at the card's
// own id; this relinks stats to cards after the cards were deleted and inserted again.
const QString kRelinkStatement =
    QStringLiteral("UPDATE card SET card_stat_id = card.id WHERE card.id IN (SELECT card_stat.card_id FROM card_stat)");
}

namespace content_value {

namespace {
bool isNullish(const json *v)
{
    // The string "null" counts as missing, just like an absent field or a JSON null.
    return !v || v->is_null() || (v->is_string() && v->get_ref<const std::string &>() == "null");
}

// The plain text form of any JSON value: numbers and booleans as written, lists and maps in
// brackets.
QString plainText(const json &v)
{
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    if (v.is_boolean())
        return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.is_number_integer())
        return QString::number(v.get<qint64>());
    if (v.is_number_unsigned())
        return QString::number(v.get<quint64>());
    if (v.is_number_float())
        return realText(v.get<double>());
    if (v.is_null())
        return QStringLiteral("null");
    // Keys keep their stored order because ordered_json preserves insertion order:
    // {"a":1,"b":[2,3]} gives "{a: 1, b: [2, 3]}".
    QStringList parts;
    if (v.is_array()) {
        for (const auto &e : v)
            parts.append(plainText(e));
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    for (const auto &[k, e] : v.items())
        parts.append(QString::fromStdString(k) + QStringLiteral(": ") + plainText(e));
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}
} // namespace

SqlValue text(const json *value)
{
    if (isNullish(value))
        return {};
    return plainText(*value);
}

SqlValue textOrJson(const json *value)
{
    // Lists and maps are stored as compact JSON text here, where text() would give the bracketed
    // plain form.
    if (value && (value->is_array() || value->is_object()))
        return QString::fromStdString(value->dump());
    return text(value);
}

SqlValue integer(const json *value)
{
    if (isNullish(value))
        return {};
    if (value->is_number_integer())
        return qint64(value->get<qint64>());
    if (value->is_number_unsigned())
        return qint64(value->get<quint64>());
    // Truncation goes toward zero: 3.9 gives 3 and -2.5 gives -2.
    if (value->is_number_float())
        return qint64(std::trunc(value->get<double>()));
    if (value->is_string()) {
        // Only plain decimal strings are accepted: "12.0", " 7" and "0x1F" become NULL, as does a
        // string too large for qint64.
        static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
        const QString s = QString::fromStdString(value->get<std::string>());
        if (!decimal.match(s).hasMatch())
            return {};
        bool ok = false;
        const qint64 n = s.toLongLong(&ok);
        return ok ? SqlValue(n) : SqlValue();
    }
    // Booleans, lists and maps have no integer form and become NULL.
    return {};
}

} // namespace content_value

namespace {
const json *field(const json &object, const QString &key)
{
    auto it = object.find(key.toStdString());
    return it == object.end() ? nullptr : &*it;
}

// The objects of "cards" or "categories"; other elements are skipped.
std::vector<const json *> objectsOf(const json &document, const char *key)
{
    std::vector<const json *> out;
    // A missing or null key yields an empty list, anything other than a list throws, and
    // non-object elements are dropped.
    auto it = document.find(key);
    if (it == document.end() || it->is_null())
        return out;
    if (!it->is_array())
        throw ContentTypeError(QStringLiteral("\"%1\" is not a list").arg(QLatin1String(key)));
    for (const auto &e : *it)
        if (e.is_object())
            out.push_back(&e);
    return out;
}
} // namespace

std::optional<qint64> extractContentExportDate(const QByteArray &text)
{
    // Only the neighbourhood of each "export_date" is looked at: content files are large.
    static const QRegularExpression pattern(QStringLiteral("^\"export_date\"\\s*:\\s*\"?(\\d+)\"?"));
    static const QByteArray key = QByteArrayLiteral("\"export_date\"");
    // Every occurrence of the key is tried, and the first one whose following 256 bytes match
    // decides. Example: "export_date": "1699" gives 1699, with or without the quotes. An
    // overflowing number gives nullopt without trying later occurrences.
    for (qsizetype at = text.indexOf(key); at >= 0; at = text.indexOf(key, at + 1)) {
        const auto match = pattern.match(QString::fromUtf8(text.mid(at, 256)));
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const qint64 stamp = match.captured(1).toLongLong(&ok);
        return ok ? std::optional<qint64>(stamp) : std::nullopt;
    }
    return std::nullopt;
}

ContentImporter::ContentImporter(AppDatabasePtr db, QString learnedLanguage, QString translationLanguage)
    : _db(std::move(db))
    , _learned(std::move(learnedLanguage))
    , _translation(std::move(translationLanguage))
{
}

CardsCompanion ContentImporter::mapCard(const json &card) const
{
    namespace cv = content_value;
    const SqlValue id = cv::integer(field(card, QStringLiteral("id")));
    // An id with no integer form, such as "abc", throws and aborts the whole build, so nothing
    // from the document is written.
    if (id.isNull())
        throw ContentNullValueError(QStringLiteral("card without an integer id"));
    // With learned code "fr" and translation "en", original comes from "fr", txt_original from
    // "txt_fr", translation from "en" and trans_original from "trans_fr".
    const QString L = _learned, T = _translation;
    CardsCompanion c;
    c.set(QStringLiteral("id"), id);
    c.set(QStringLiteral("original"), cv::text(field(card, L)));
    c.set(QStringLiteral("txt_original"), cv::text(field(card, QStringLiteral("txt_") + L)));
    c.set(QStringLiteral("translation"), cv::text(field(card, T)));
    c.set(QStringLiteral("txt_translation"), cv::text(field(card, QStringLiteral("txt_") + T)));
    c.set(QStringLiteral("trans_original"), cv::text(field(card, QStringLiteral("trans_") + L)));
    c.set(QStringLiteral("trans_txt_original"), cv::text(field(card, QStringLiteral("trans_txt_") + L)));
    for (const char *key : {"typeCard", "usage", "flags", "genre", "image"})
        c.set(QString::fromLatin1(key), cv::text(field(card, QString::fromLatin1(key))));
    c.set(QStringLiteral("licence"), cv::textOrJson(field(card, QStringLiteral("licence"))));
    for (const char *key : {"sound", "linked_card", "tags", "category"})
        c.set(QString::fromLatin1(key), cv::text(field(card, QString::fromLatin1(key))));
    c.set(QStringLiteral("level"), cv::integer(field(card, QStringLiteral("level"))));
    c.set(QStringLiteral("row"), cv::integer(field(card, QStringLiteral("row"))));
    c.set(QStringLiteral("phon"), cv::text(field(card, QStringLiteral("phon"))));
    c.set(QStringLiteral("pack_id"), cv::text(field(card, QStringLiteral("pack_id"))));
    c.set(QStringLiteral("lvlSpeak"), cv::integer(field(card, QStringLiteral("lvlSpeak"))));
    return c;
}

CategoriesCompanion ContentImporter::mapCategory(const json &category) const
{
    namespace cv = content_value;
    // A category id is stored as text, so a numeric id 5 becomes "5".
    const SqlValue id = cv::text(field(category, QStringLiteral("id")));
    if (id.isNull())
        throw ContentNullValueError(QStringLiteral("category without an id"));
    CategoriesCompanion c;
    c.set(QStringLiteral("id"), id);
    c.set(QStringLiteral("name"), cv::text(field(category, QStringLiteral("name_") + _translation)));
    c.set(QStringLiteral("description"), cv::text(field(category, QStringLiteral("txt_") + _translation)));
    c.set(QStringLiteral("type"), cv::text(field(category, QStringLiteral("type"))));
    c.set(QStringLiteral("father_cat_id"), cv::text(field(category, QStringLiteral("father_cat_id"))));
    c.set(QStringLiteral("image"), cv::text(field(category, QStringLiteral("image"))));
    c.set(QStringLiteral("priority"), cv::integer(field(category, QStringLiteral("priority"))));
    c.set(QStringLiteral("child_count"), cv::integer(field(category, QStringLiteral("child_count"))));
    return c;
}

Batch ContentImporter::buildBatch(const json &document) const
{
    if (!document.is_object())
        throw ContentTypeError(QStringLiteral("the content document is not an object"));
    const auto cards = objectsOf(document, "cards");
    const auto categories = objectsOf(document, "categories");
    Batch batch;
    // Categories are placed ahead of cards in the batch, and both use InsertOrIgnore.
    for (const auto *c : categories)
        batch.insert(mapCategory(*c), InsertMode::InsertOrIgnore);
    for (const auto *c : cards)
        batch.insert(mapCard(*c), InsertMode::InsertOrIgnore);
    return batch;
}


QCoro::Task<void> ContentImporter::importContent(const json &document) const
{
    // The worker captures a copy of the importer (database pointer and both codes), so it never
    // uses *this while the coroutine is suspended.
    const ContentImporter self = *this;
    // Only a pointer is captured, so the document must outlive this await.
    const json *doc = &document; // the caller keeps the document alive while awaiting
    auto building = runOffThread([self, doc] { return self.buildBatch(*doc); });
    Batch batch = co_await std::move(building);
    // An empty batch makes no database call.
    if (!batch.isEmpty()) {
        auto writing = _db->batch(std::move(batch));
        co_await std::move(writing);
    }
}

QCoro::Task<void> ContentImporter::importContentText(QByteArray text) const
{
    const ContentImporter self = *this;
    auto building = runOffThread([self, text] {
        return self.buildBatch(parseContent(text));
    });
    Batch batch = co_await std::move(building);
    if (!batch.isEmpty()) {
        auto writing = _db->batch(std::move(batch));
        co_await std::move(writing);
    }
}

QCoro::Task<void> ContentImporter::replaceContentText(QByteArray text) const
{
    const ContentImporter self = *this;
    // The deletes, inserts and relink form one batch; there is no emptiness check, so a document
    // with no cards or categories still empties both tables.
    auto building = runOffThread([self, text] {
        Batch rows = self.buildBatch(parseContent(text));
        Batch batch;
        batch.customStatement(QStringLiteral("DELETE FROM card"));
        batch.customStatement(QStringLiteral("DELETE FROM category"));
        for (const auto &[sql, args] : rows.statements())
            batch.customStatement(sql, args);
        batch.customStatement(kRelinkStatement);
        return batch;
    });
    Batch batch = co_await std::move(building);
    auto writing = _db->batch(std::move(batch));
    co_await std::move(writing);
}

QCoro::Task<void> ContentImporter::clearContent() const
{
    // These are two separate statements, each awaited in turn, rather than one batch as in
    // replaceContentText.
    auto statement = _db->customStatement(QStringLiteral("DELETE FROM card"));
    co_await std::move(statement);
    auto statement2 = _db->customStatement(QStringLiteral("DELETE FROM category"));
    co_await std::move(statement2);
}

QCoro::Task<void> ContentImporter::relinkCardStats() const
{
    auto statement = _db->customStatement(kRelinkStatement);
    co_await std::move(statement);
}

} // namespace tolva
