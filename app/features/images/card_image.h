#pragma once

// The model of TolvaCardImage: where the card's picture comes from, and whether pictures are
// shown at all (the card-images switch of the settings).

#include "core/state/provider_scope.h"

#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace tolva {

// The pictures the engine keeps in memory, by address. The engine has no public call to drop
// them, so clearing moves every card picture to a new address (its generation as the fragment):
// the pictures on screen load again and the old ones are no longer used, so the engine frees them.
class CardImageMemory : public QObject {
    Q_OBJECT
public:
    static CardImageMemory &instance();
    int generation() const { return _generation; }
    void clear();
    // `source` as shown in the current generation.
    QUrl shown(QUrl source) const;
signals:
    void cleared();

private:
    int _generation = 0;
};

class CardImageModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    // The card as a map with "id" and "image" (CardRow::toJson's names).
    Q_PROPERTY(QVariantMap card READ card WRITE setCard NOTIFY cardChanged)
    // "none", "bundled" or "remote".
    Q_PROPERTY(QString kind READ kind NOTIFY sourceChanged)
    Q_PROPERTY(QUrl source READ source NOTIFY sourceChanged)
    // False once the settings say that pictures are off; true while they load.
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
public:
    explicit CardImageModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);

    const QVariantMap &card() const { return _card; }
    void setCard(const QVariantMap &card);
    QString kind() const { return _kind; }
    QUrl source() const { return _source; }
    bool enabled() const { return _enabled; }

    // clamp((screen height - bottom inset) x 0.32, 140, 320)
    Q_INVOKABLE static double autoMaxHeight(double screenHeight, double bottomInset);

signals:
    void cardChanged();
    void sourceChanged();
    void enabledChanged();

private:
    void resolve();
    QVariantMap _card;
    QString _kind = QStringLiteral("none");
    QUrl _source;
    bool _enabled = true;
};

} // namespace tolva
