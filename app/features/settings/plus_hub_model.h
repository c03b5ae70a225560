#pragma once

// The More tab's hub ("/settings"): the chat-assistant banner and the tiles of the entries that
// have no tab of their own.

#include "core/state/provider_scope.h"
#include <QtQml/qqmlregistration.h>

namespace tolva {

class PlusHubModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    // Shown unless the course is known to have no dialogues (so also while that loads).
    Q_PROPERTY(bool showDialogs READ showDialogs NOTIFY changed)
    Q_PROPERTY(bool showAcademy READ showAcademy NOTIFY changed)
public:
    explicit PlusHubModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);

    bool showDialogs() const { return _dialogs; }
    bool showAcademy() const { return _academy; }

    // "chat", "search", "dialogs", "academy", "handsFree", "settings", "contact", "about" or "help".
    Q_INVOKABLE void open(const QString &entry);

signals:
    void changed();

private:
    bool _dialogs = true;
    bool _academy = false;
};

} // namespace tolva
