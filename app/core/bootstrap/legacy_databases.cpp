/*
 * Formats import reports, supplies the do-nothing default for finding and importing old databases,
 * and rebuilds card rows from the learner's user_card rows. materializeUserCards copies one
 * language pair's rows into card and relinks their statistics. It then passes the texts of linked
 * cards that contain a percent sign through cleanLegacyCardField and writes back only the texts
 * that changed. cleanLegacyCardField decodes percent escapes as UTF-8 and returns the text
 * unchanged when the result would be ambiguous or invalid.
 */
#include "core/bootstrap/legacy_databases.h"

#include "core/boundary_warning.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace tolva {

int LegacyImportReport::rowsSkipped() const
{
    // Sums over all tables; zero when none were skipped.
    int total = 0;
    for (const auto &[k, v] : skippedRows)
        total += v;
    return total;
}

QString LegacyImportReport::mapText(const std::vector<std::pair<QString, int>> &map)
{
    // Example: ("card", 2) and ("tag", 1) give "{card: 2, tag: 1}"; an empty map gives "{}".
    QStringList parts;
    for (const auto &[k, v] : map)
        parts.append(k + QStringLiteral(": ") + QString::number(v));
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString LegacyImportReport::text() const
{
    // The copied tables always come first, as "card 10, tag 3". Each other map is added only when
    // non-empty, and the parts are joined by " ; ".
    QStringList copied;
    for (const auto &[table, rows] : copiedRows)
        copied.append(table + QLatin1Char(' ') + QString::number(rows));
    QStringList parts{copied.join(QStringLiteral(", "))};
    if (!normalisedValues.empty())
        parts.append(QStringLiteral("normalisées ") + mapText(normalisedValues));
    if (!skippedRows.empty())
        parts.append(QStringLiteral("lignes ignorées ") + mapText(skippedRows));
    if (!missingColumns.empty())
        parts.append(QStringLiteral("colonnes absentes ") + mapText(missingColumns));
    return parts.join(QStringLiteral(" ; "));
}

namespace {
// Finds no previous file: the old-database importer replaces it.
class NoLegacyDatabases final : public LegacyDatabases {
public:
    QStringList findLegacyTolvaDbs(const Course &) override { return {}; }
    // Every probe answers unreadable and every import is refused or gives an empty report, so
    // didImport is false.
    QCoro::Task<LegacySyncProbe> probeLegacySync(AppDatabasePtr, QString) override { co_return LegacySyncUnreadable{}; }
    QCoro::Task<bool> canImportInto(AppDatabasePtr) override { co_return false; }
    QCoro::Task<LegacyImportReport> importLegacyTolvaDb(AppDatabasePtr, QString, QString, QString) override
    {
        co_return LegacyImportReport{};
    }
};

std::shared_ptr<LegacyDatabases> &slot()
{
    // The one process-wide implementation; setApplication replaces it.
    static std::shared_ptr<LegacyDatabases> impl = std::make_shared<NoLegacyDatabases>();
    return impl;
}

QString quoted(const QString &identifier)
{
    // Doubles inner quotes: a"b becomes "a""b".
    return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}
} // namespace

LegacyDatabases &LegacyDatabases::application()
{
    return *slot();
}

void LegacyDatabases::setApplication(std::shared_ptr<LegacyDatabases> impl)
{
    // A null argument restores the do-nothing implementation, so application() never dereferences
    // null.
    slot() = impl ? std::move(impl) : std::make_shared<NoLegacyDatabases>();
}

QCoro::Task<void> materializeUserCards(AppDatabasePtr db, QString L, QString T)
{
    // Stops with a boundary warning, copying nothing, when any of the four needed columns is
    // absent.
    auto query = db->customSelect(QStringLiteral("PRAGMA main.table_info(\"user_card\")"));
    const auto info = co_await std::move(query);
    QStringList columns;
    for (const auto &row : info)
        columns.append(row.textValue(QStringLiteral("name")));
    QStringList missing;
    QStringList needed;
    // Example: fr and en need fr, txt_fr, en and txt_en. When both codes are the same, each
    // missing name is listed only once.
    needed << L << QStringLiteral("txt_") + L << T << QStringLiteral("txt_") + T;
    for (const QString &c : needed)
        if (!columns.contains(c) && !missing.contains(c))
            missing.append(c);
    if (!missing.isEmpty()) {
        // Sorting keeps the warning code the same for the same set of missing columns.
        std::sort(missing.begin(), missing.end());
        reportBoundaryWarning(QStringLiteral("import"), QStringLiteral("user_card_columns_missing: ") + missing.join(QStringLiteral(", ")));
        co_return;
    }
    // L and T are column names of user_card (checked above), quoted as identifiers.
    const QString sql =
        QStringLiteral("INSERT OR REPLACE INTO card (id, card_stat_id, original, txt_original, translation, txt_translation, "
                       "typeCard, usage, genre, image, licence, sound, linked_card, tags, category, level, flags) SELECT new.id, "
                       "new.card_stat_id, new.%1, new.%2, new.%3, new.%4, new.typeCard, new.usage, new.genre, new.image, "
                       "new.licence, new.sound, new.id, new.tags, new.category, new.level, old.flags FROM (SELECT * FROM "
                       "user_card WHERE %1 IS NOT NULL) AS new LEFT JOIN (SELECT id, flags FROM card) AS old ON new.id = old.id")
            .arg(quoted(L), quoted(QStringLiteral("txt_") + L), quoted(T), quoted(QStringLiteral("txt_") + T));
    // The left join keeps the flags of a card that already has the id. User cards with a null
    // learning-language column are not copied, and linked_card is set to the card's own id.
    auto statement = db->customStatement(sql);
    co_await std::move(statement);
    // Cards that have a card_stat row point card_stat_id at their own id.
    auto relinking = db->customStatement(QStringLiteral(
        "UPDATE card SET card_stat_id = card.id WHERE card.id IN (SELECT card_stat.card_id FROM card_stat)"));
    co_await std::move(relinking);

    // Only linked cards with a percent sign in one of the four texts are candidates for cleaning.
    auto query2 = db->customSelect(QStringLiteral(
        "SELECT id, original, txt_original, translation, txt_translation FROM card WHERE linked_card IS NOT NULL AND "
        "(instr(coalesce(original, ''), '%') > 0 OR instr(coalesce(txt_original, ''), '%') > 0 OR "
        "instr(coalesce(translation, ''), '%') > 0 OR instr(coalesce(txt_translation, ''), '%') > 0)"));
    const auto rows = co_await std::move(query2);
    Batch batch;
    for (const auto &row : rows) {
        bool changed = false;
        SqlArgs args;
        // Arguments follow the UPDATE's column order; a null text stays an empty argument.
        for (const char *column : {"original", "txt_original", "translation", "txt_translation"}) {
            const auto text = row.optText(QString::fromLatin1(column));
            if (!text) {
                args.emplace_back();
                continue;
            }
            const QString cleaned = cleanLegacyCardField(*text);
            changed = changed || cleaned != *text;
            args.emplace_back(cleaned);
        }
        // Rows whose texts all come back unchanged are not rewritten.
        if (!changed)
            continue;
        // The id goes last, for the WHERE clause.
        args.emplace_back(row.intValue(QStringLiteral("id")));
        batch.customStatement(
            QStringLiteral("UPDATE card SET original = ?, txt_original = ?, translation = ?, txt_translation = ? WHERE id = ?"),
            std::move(args));
    }
    if (!batch.isEmpty()) {
        auto writing = db->batch(std::move(batch));
        co_await std::move(writing);
    }
}

QString cleanLegacyCardField(const QString &input)
{
    // Text without a percent sign is returned as it is.
    if (!input.contains(QLatin1Char('%')))
        return input;
    static const QRegularExpression lonepercent(QStringLiteral("%(?![0-9A-F])"));
    static const QRegularExpression reserved(QStringLiteral("%(23|24|26|2B|2C|2F|3A|3B|3D|3F|40)"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression runs(QStringLiteral("(?:%[0-9A-Fa-f]{2})+"));
    QString text = input;
    // A % not followed by a digit or an uppercase A–F becomes a literal %25, so "50%" becomes
    // "50%25".
    text.replace(lonepercent, QStringLiteral("%25"));
    // Escapes of the listed codes are kept literal: %2F becomes %252F, which decodes back to %2F.
    text.replace(reserved, QStringLiteral("%25\\1"));

    int escapes = 0;
    for (auto it = runs.globalMatch(text); it.hasNext();)
        escapes += int(it.next().capturedLength() / 3);
    // Every % must now begin a two-digit escape inside a run. If one does not, as in "%2x", the
    // input is returned unchanged.
    if (escapes != text.count(QLatin1Char('%')))
        return input;

    QString out;
    int last = 0;
    for (auto it = runs.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        const QByteArray bytes = QByteArray::fromPercentEncoding(m.captured().toLatin1());
        // Each run is decoded as a whole, so a character spread over several escapes, such as
        // %C3%A9 for é, comes out whole. A run that is not valid UTF-8, including one that ends
        // mid-character, makes the function return the input.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8.decode(bytes);
        if (utf8.hasError())
            return input;
        out += decoded;
        last = int(m.capturedEnd());
    }
    out += QStringView(text).mid(last);
    return out;
}

} // namespace tolva
