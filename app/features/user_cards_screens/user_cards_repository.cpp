/*
 * Keeps the learner's cards and categories in user_card and user_category and mirrors each card's
 * texts into the card table, with each write done in one database transaction. The constructor
 * checks both language codes, and textColumns checks the four text columns against the table once,
 * caching them in a shared optional. createCard and updateCard first await textColumns and then
 * run a transaction. In it, createCard picks a free id and writes both rows. updateCard inserts or
 * updates the user_card row and then updates the card row. Categories are read from
 * unified_category_view.
 */
#include "features/user_cards_screens/user_cards_repository.h"

#include "features/cards/own_ids.h"
#include "features/content/content_steps.h"
#include "core/database/database_connection.h"
#include "core/errors.h"
#include "core/utils/text_encoding.h"

#include <QRegularExpression>

namespace tolva {

namespace {

// createCategory adds this to the new user_category row id to form the id the category view lists.
// For example, row 5 is answered as "90000005".
constexpr qint64 kUserCategoryOffset = 90000000;

QString checkedCode(const QString &code)
{
    // A code becomes part of column names spliced into SQL text rather than bound as a value, so
    // only two or three lower-case letters pass.
    static const QRegularExpression pattern(QStringLiteral("^[a-z]{2,3}$"));
    if (!pattern.match(code).hasMatch())
        throw ArgumentError(QStringLiteral("Not a language code for user_card: ") + code);
    return code;
}

QString quoted(const QString &column)
{
    // The names that reach here are letters with an optional "txt_" prefix, so they never hold a
    // double quote.
    return QLatin1Char('"') + column + QLatin1Char('"');
}

std::optional<QString> soundValue(const std::optional<bool> &keep)
{
    // None becomes SQL NULL, which the COALESCE in updateCardIn turns into the row's current
    // sound.
    if (!keep)
        return std::nullopt;
    return *keep ? QStringLiteral("keep") : QStringLiteral("discard");
}

SqlArgs storedTexts(const UserCardInput &input)
{
    // The order word, example, translation, example translation must match textColumns (L, txt_L,
    // T, txt_T) and the card columns original, txt_original, translation, txt_translation.
    return {UserCardsRepository::storedText(input.word), UserCardsRepository::storedText(input.example),
            UserCardsRepository::storedText(input.translation), UserCardsRepository::storedText(input.exampleTranslation)};
}

SqlArgs displayTexts(const UserCardInput &input)
{
    return {UserCardsRepository::displayText(input.word), UserCardsRepository::displayText(input.example),
            UserCardsRepository::displayText(input.translation), UserCardsRepository::displayText(input.exampleTranslation)};
}

void append(SqlArgs &args, std::initializer_list<SqlValue> more)
{
    args.insert(args.end(), more.begin(), more.end());
}

// A free id in the learner's range: course content may hold one there already (its display row
// would then collide), or a table may hold an id at the very end of the range.
QCoro::Task<qint64> freeIdIn(Transaction &tx, QString table)
{
    // The picking runs inside the caller's transaction, so the id it returns is the one the
    // following insert uses.
    std::function<qint64(StatementExecutor &)> picking = [table](StatementExecutor &ex) { return FreeOwnIds(ex, table).next(); };
    co_return co_await tx.atomically(std::move(picking));
}

QCoro::Task<qint64> createCardIn(Transaction &tx, QString columns, UserCardInput input)
{
    // Chosen inside the transaction: a synchronisation cannot slip its own rows in between.
    const qint64 id = co_await freeIdIn(tx, QStringLiteral("user_card"));
    // The arguments are the id, the four stored texts, category, level and sound, which fill the
    // eight placeholders. A new card always starts with the sound "discard".
    SqlArgs args{id};
    const SqlArgs stored = storedTexts(input);
    args.insert(args.end(), stored.begin(), stored.end());
    append(args, {input.categoryId, input.level, QStringLiteral("discard")});
    co_await tx.customStatement(QStringLiteral("INSERT INTO user_card (id, ") + columns
                                    + QStringLiteral(", category, level, sound) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                                std::move(args));
    // The card row gets the same id as the user_card row, with display texts that are not
    // percent-encoded.
    SqlArgs display{id};
    const SqlArgs texts = displayTexts(input);
    display.insert(display.end(), texts.begin(), texts.end());
    append(display, {input.categoryId, input.level, QStringLiteral("discard")});
    co_await tx.customStatement(QStringLiteral("INSERT INTO card (id, original, txt_original, translation, txt_translation, "
                                               "category, level, sound) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                                std::move(display));
    co_return id;
}

QCoro::Task<void> updateCardIn(Transaction &tx, QStringList columns, qint64 cardId, UserCardInput input)
{
    const std::optional<QString> sound = soundValue(input.keepSound);
    // An existing user_card row means the card is the learner's own or was corrected before. No
    // row means this is the first edit of a content card.
    const SqlRows existing = co_await tx.customSelect(QStringLiteral("SELECT id FROM user_card WHERE id = ?"), cardId);
    if (existing.empty()) {
        // A content card edited for the first time keeps its content columns in user_card.
        const SqlRows content = co_await tx.customSelect(QStringLiteral("SELECT usage, genre, image, licence, tags FROM card WHERE id = ?"), cardId);
        SqlArgs args{cardId};
        const SqlArgs texts = storedTexts(input);
        args.insert(args.end(), texts.begin(), texts.end());
        append(args, {input.categoryId, input.level, sound});
        // If the card row is missing too, the five content columns are written as NULL.
        for (const char *column : {"usage", "genre", "image", "licence", "tags"})
            args.push_back(content.empty() ? SqlValue() : content.front().value(QString::fromLatin1(column)));
        // The 13 placeholders are the id, four texts, category, level, sound and the five content
        // columns.
        co_await tx.customStatement(QStringLiteral("INSERT INTO user_card (id, ") + columns.join(QStringLiteral(", "))
                                        + QStringLiteral(", category, level, sound, usage, genre, image, licence, tags) VALUES "
                                                         "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                    std::move(args));
    } else {
        QString sql = QStringLiteral("UPDATE user_card SET ");
        for (const QString &column : columns)
            sql += column + QStringLiteral(" = ?, ");
        // The column names were quoted and checked in textColumns. A null sound leaves the stored
        // one as it is.
        sql += QStringLiteral("category = ?, level = ?, sound = COALESCE(?, sound) WHERE id = ?");
        SqlArgs args = storedTexts(input);
        append(args, {input.categoryId, input.level, sound, cardId});
        co_await tx.customStatement(sql, std::move(args));
    }
    SqlArgs args = displayTexts(input);
    // linked_card is set to the card's own id as text.
    append(args, {input.categoryId, input.level, QString::number(cardId), sound, cardId});
    co_await tx.customStatement(QStringLiteral("UPDATE card SET original = ?, txt_original = ?, translation = ?, txt_translation = "
                                               "?, category = ?, level = ?, linked_card = ?, sound = COALESCE(?, sound) WHERE id = ?"),
                                std::move(args));
}

QCoro::Task<qint64> createCategoryIn(Transaction &tx, QString name)
{
    const qint64 id = co_await freeIdIn(tx, QStringLiteral("user_category"));
    // Every learner category is created under the root folder "userCat_800".
    co_await tx.customStatement(QStringLiteral("insert into user_category(id, name, father_cat_id) values(?, ?, ?)"), id, name,
                                QStringLiteral("userCat_800"));
    co_return id;
}

} // namespace

// The member initialisers run before the body, so a bad language code throws ArgumentError even
// when no database is given.
UserCardsRepository::UserCardsRepository(AppDatabasePtr db, const QString &learnedLanguage, QString translationLanguage)
    : _db(std::move(db))
    , _learned(checkedCode(contentLanguageCode(learnedLanguage)))
    , _translation(checkedCode(translationLanguage))
{
    if (!_db)
        throw StateError(QStringLiteral("No course database is open"));
}

std::optional<QString> UserCardsRepository::storedText(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // Breaks are converted first and the whole text is then percent-encoded, so the "<br />" tags
    // are encoded as well.
    return encodeUri(withLegacyBreakTags(*text));
}

std::optional<QString> UserCardsRepository::displayText(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return withLegacyBreakTags(*text);
}

QCoro::Task<QString> UserCardsRepository::textColumns()
{
    // QCoro moves from a non-const lvalue given to co_return: hand it copies of the cache.
    auto cache = _columns;
    // The cache is filled only after every column is found. A missing column throws before the
    // assignment below, so the next call reads the schema again.
    if (*cache) {
        QString columns = **cache;
        co_return columns;
    }
    const QStringList wanted{_learned, QStringLiteral("txt_") + _learned, _translation, QStringLiteral("txt_") + _translation};
    auto db = _db;
    // table_info answers one row per column, and its "name" field is the column name.
    const SqlRows info = co_await db->customSelect(QStringLiteral("PRAGMA main.table_info(\"user_card\")"));
    QStringList present;
    for (const SqlRow &row : info)
        present.append(row.textValue(QStringLiteral("name")));
    QStringList quotedColumns;
    for (const QString &column : wanted) {
        if (!present.contains(column))
            throw ArgumentError(QStringLiteral("user_card has no column ") + column);
        quotedColumns.append(quoted(column));
    }
    // For example, learned "cn" and translation "en" give "\"cn\", \"txt_cn\", \"en\",
    // \"txt_en\"", where the inner quotes are literal.
    QString columns = quotedColumns.join(QStringLiteral(", "));
    *cache = columns;
    co_return columns;
}

QCoro::Task<qint64> UserCardsRepository::createCard(UserCardInput input)
{
    // The column check reads the schema outside the transaction. The lambda takes copies, so the
    // transaction does not depend on this coroutine's frame.
    const QString columns = co_await textColumns();
    auto db = _db;
    co_return co_await db->transaction(
        [columns, input = std::move(input)](Transaction &tx) -> QCoro::Task<qint64> { return createCardIn(tx, columns, input); });
}

QCoro::Task<void> UserCardsRepository::updateCard(qint64 cardId, UserCardInput input)
{
    // Splitting on ", " gives back the four quoted names, because a name never contains that
    // separator.
    const QStringList columns = (co_await textColumns()).split(QStringLiteral(", "));
    auto db = _db;
    co_await db->transaction([columns, cardId, input = std::move(input)](Transaction &tx) -> QCoro::Task<void> {
        return updateCardIn(tx, columns, cardId, input);
    });
}

QCoro::Task<std::optional<CardRow>> UserCardsRepository::cardToEdit(qint64 cardId)
{
    auto db = _db;
    // The whole row is read from card, so a content card that has never been edited has texts to
    // edit too. No row gives none.
    const SqlRows rows = co_await db->customSelect(QStringLiteral("SELECT * FROM card WHERE id = ?"), cardId);
    if (rows.empty())
        co_return std::nullopt;
    co_return CardRow::fromStoredRow(rows.front());
}

QCoro::Task<QString> UserCardsRepository::createCategory(QString name)
{
    auto db = _db;
    const qint64 id = co_await db->transaction([name](Transaction &tx) -> QCoro::Task<qint64> { return createCategoryIn(tx, name); });
    // The transaction answers the bare row id. The offset is added only to the answer, while the
    // row keeps its own id.
    co_return QString::number(id + kUserCategoryOffset);
}

QCoro::Task<std::vector<CategoryRow>> UserCardsRepository::userCategories()
{
    auto db = _db;
    // The root folder is listed alongside every row flagged as a learner category.
    const SqlRows rows = co_await db->customSelect(QStringLiteral("select * FROM unified_category_view cat WHERE id = 'userCat_800' OR is_user_cat = 1"));
    co_return CategoryRow::fromRows(rows);
}

} // namespace tolva
