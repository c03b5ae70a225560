#pragma once

// QML access to the card-text helpers (as the singleton `TolvaMarkup`).

#include <QObject>
#include <QString>

namespace tolva {

class TolvaMarkup : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Styled text for a QML Text in StyledText format; run texts are escaped, and indication
    // runs become "indication:" links when `indicationTappable`.
    Q_INVOKABLE QString styledText(const QString &html, bool indicationTappable) const;
    Q_INVOKABLE QString stripHtml(const QString &html) const;
    Q_INVOKABLE QString decodeHtmlEntities(const QString &text) const;
};

} // namespace tolva
