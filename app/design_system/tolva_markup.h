#pragma once

// QML access to the card-text helpers (as the singleton `TolvaMarkup`).

#include "core/qml_singleton.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace tolva {

class TolvaMarkup : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static TolvaMarkup *create(QQmlEngine *, QJSEngine *) { return applicationQmlSingleton<TolvaMarkup>(); }

private:
public:
    explicit TolvaMarkup(QObject *parent)
        : QObject(parent)
    {
    }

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
    // The words of a styled or rich text as a screen reader says them: markup and entities
    // decoded, breaks and runs of blanks as one space.
    Q_INVOKABLE QString spokenText(const QString &markup) const;
    // What a screen reader says of a control that shows several texts (a row's title and
    // subtitle, a tile's figures): their words in reading order (markup decoded), empty ones
    // left out, separated by a comma unless a text ends with its own punctuation.
    Q_INVOKABLE QString spokenList(const QStringList &texts) const;
    // An e-mail address to show in a text that wraps: a zero-width space after each of its
    // separators ("@", ".", "-", "_", "+"), so that a line that is too narrow breaks it between
    // its parts, not inside one (a screen reader is given the address itself).
    Q_INVOKABLE QString breakableAddress(const QString &address) const;
};

} // namespace tolva
