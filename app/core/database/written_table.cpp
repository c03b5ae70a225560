#include "core/database/written_table.h"

#include <QRegularExpression>

namespace tolva {

std::optional<QString> writtenTable(const QString &sql)
{
    // \w and \s stay ASCII (no Unicode properties): a table name is a run of ASCII letters,
    // digits and underscores. One compiled pattern per thread, since workers call this too.
    thread_local const QRegularExpression pattern(
        QStringLiteral(R"re(^\s*(?:insert(?:\s+or\s+\w+)?\s+into|update(?:\s+or\s+\w+)?|delete\s+from)\s+(?:main\.)?"?(\w+)"?)re"),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(sql);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

} // namespace tolva
