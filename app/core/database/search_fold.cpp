#include "core/database/search_fold.h"

#include "core/database/database_errors.h"
#include "core/database/sql_value.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace tolva {

namespace {

struct SingleFold {
    char16_t from;
    char16_t to;
};
struct MultiFold {
    char16_t from;
    const char *to;
};

#include "core/database/diacritics_table.inc"

// Dense table of the single-letter replacements (0 where none), built once.
const std::array<char16_t, 0x10000> &singleTable()
{
    static const auto table = [] {
        auto t = std::make_unique<std::array<char16_t, 0x10000>>();
        t->fill(0);
        for (const auto &f : kSingleFolds)
            (*t)[f.from] = f.to;
        return t;
    }();
    return *table;
}

const char *multiFold(char16_t unit)
{
    const auto *end = std::end(kMultiFolds);
    const auto *it = std::lower_bound(std::begin(kMultiFolds), end, unit,
                                      [](const MultiFold &f, char16_t u) { return f.from < u; });
    return it != end && it->from == unit ? it->to : nullptr;
}

bool isApostrophe(char16_t u)
{
    switch (u) {
    case 0x2019:
    case 0x2018:
    case 0x201B:
    case 0x02BC:
    case 0x02B9:
    case 0x2032:
    case 0x00B4:
    case 0x0060:
    case 0xFF07:
        return true;
    default:
        return false;
    }
}

// UTF-8 in and out: SQLite's UTF-16 calls drop a leading U+FEFF (taken for a byte-order
// mark) and so would fold some texts differently from searchFold.
void foldFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    const auto *data = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    if (!data) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    const QByteArray folded = searchFold(textFromUtf8(data, bytes)).toUtf8();
    sqlite3_result_text64(ctx, folded.constData(), sqlite3_uint64(folded.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

} // namespace

QString searchFold(const QString &text)
{
    const auto &single = singleTable();
    // Letters are case-folded first, so that the result does not depend on their case: the
    // tables map some letters of one case only (ǝ but not Ǝ, ƕ but not Ƕ), and signs such as
    // the Kelvin sign or the Ångström sign are upper case already but fold to k and å.
    // Combining marks are dropped before: U+0345 would otherwise fold to a Greek iota.
    QString folded;
    folded.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t cp = text.at(i).unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < n && text.at(i + 1).isLowSurrogate())
            cp = QChar::surrogateToUcs4(char16_t(cp), text.at(++i).unicode());
        if (cp >= 0x0300 && cp <= 0x036F)
            continue;
        const char32_t f = cp < 0x80 ? cp : QChar::toCaseFolded(cp);
        if (QChar::requiresSurrogates(f)) {
            folded.append(QChar(QChar::highSurrogate(f)));
            folded.append(QChar(QChar::lowSurrogate(f)));
        } else {
            folded.append(QChar(char16_t(f)));
        }
    }
    QString out;
    out.reserve(folded.size());
    for (const QChar c : std::as_const(folded)) {
        const char16_t u = c.unicode();
        if (const char16_t s = single[u]) {
            out.append(QChar(s));
        } else if (const char *m = u >= 0x80 ? multiFold(u) : nullptr) {
            out.append(QLatin1String(m));
        } else {
            out.append(isApostrophe(u) ? QChar(u'\'') : c);
        }
    }
    return out.toUpper();
}

void registerTolvaSqliteFunctions(sqlite3 *db)
{
    const int rc = sqlite3_create_function_v2(db, "tolva_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY,
                                              nullptr, foldFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw SqliteError(rc, QStringLiteral("tolva_fold : enregistrement refusé (%1)").arg(QString::fromUtf8(sqlite3_errstr(rc))));
}

} // namespace tolva
