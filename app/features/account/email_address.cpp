#include "features/account/email_address.h"

#include <QRegularExpression>

namespace tolva {

bool isPlausibleEmail(const QString &email)
{
    // Unicode properties: a blank of any script counts as a blank.
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(email).hasMatch();
}

} // namespace tolva
