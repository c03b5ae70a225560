#pragma once

// QML access to the card-text helpers (as the singleton `TolvaMarkup`).

#include <QColor>
#include <QObject>
#include <QString>

namespace tolva {

class TolvaMarkup : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Styled text for a QML Text in StyledText format; run texts are escaped, and indication
    // runs become "indication:" links when `indicationTappable`. At most kCardTextMaxChars
    // characters, then an ellipsis. Highlighted and indication runs take `highlight`, bold
    // runs `emphasis`, when given (the theme's, which read on the card in both themes).
    Q_INVOKABLE QString styledText(const QString &html, bool indicationTappable, const QColor &highlight = QColor(),
                                   const QColor &emphasis = QColor()) const;
    // True when the card text holds a word too long to wrap at blanks: it is wrapped anywhere.
    Q_INVOKABLE bool wrapsAnywhere(const QString &html) const;
    Q_INVOKABLE QString stripHtml(const QString &html) const;
    Q_INVOKABLE QString decodeHtmlEntities(const QString &text) const;
};

} // namespace tolva
