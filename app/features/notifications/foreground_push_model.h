#pragma once

// The dialog of a push message that arrives while the application is in front. The shell
// holds one; while it exists, messages are shown (without it they are not).

#include "core/state/provider_scope.h"

#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace tolva {

class ForegroundPushModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool showing READ showing NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(bool hasAction READ hasAction NOTIFY changed)
public:
    explicit ForegroundPushModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);
    ~ForegroundPushModel() override;

    bool showing() const { return _showing; }
    QString title() const { return _title; }
    QString body() const { return _body; }
    bool hasAction() const { return _hasAction; }

    // The dialog's answer: true ("more info") performs the message's action; false or null
    // closes it.
    Q_INVOKABLE void answer(const QVariant &result);

signals:
    void changed();

private:
    bool _showing = false;
    QString _title;
    QString _body;
    bool _hasAction = false;
};

} // namespace tolva
