/*
 * Encoding escapes every byte but the unreserved ones; decoding turns "+" into a blank before
 * percent-decoding, so "%2B" comes back as "+".
 */
#include "core/utils/query_value.h"

#include <QUrl>

namespace tolva {

QString encodeQueryValue(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString decodeFormValue(QString encoded)
{
    encoded.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(encoded.toUtf8());
}

} // namespace tolva
