#include "core/utils/text_encoding.h"

#include <QRegularExpression>
#include <QUrl>

namespace tolva {

QString withLegacyBreakTags(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    return QString(text).replace(breaks, QStringLiteral("<br />"));
}

QString encodeUri(const QString &text)
{
    // Letters, digits and - . _ ~ are never encoded; the rest of the kept set is named here.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!#$&'()*+,/:;=?@")));
}

} // namespace tolva
