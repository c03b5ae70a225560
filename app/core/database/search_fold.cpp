#include "core/database/search_fold.h"

#include "core/database/database_errors.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <memory>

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

void foldFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    const auto *data = static_cast<const char16_t *>(sqlite3_value_text16(argv[0]));
    const int bytes = sqlite3_value_bytes16(argv[0]);
    if (!data) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    const QString folded = searchFold(QString(reinterpret_cast<const QChar *>(data), bytes / 2));
    sqlite3_result_text16(ctx, folded.utf16(), int(folded.size() * 2), SQLITE_TRANSIENT);
}

} // namespace

QString searchFold(const QString &text)
{
    const auto &single = singleTable();
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x0300 && u <= 0x036F)
            continue;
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
    const int rc = sqlite3_create_function_v2(db, "tolva_fold", 1, SQLITE_UTF16 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY,
                                              nullptr, foldFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw SqliteError(rc, QStringLiteral("tolva_fold : enregistrement refusé (%1)").arg(QString::fromUtf8(sqlite3_errstr(rc))));
}

} // namespace tolva
