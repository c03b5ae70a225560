#pragma once

// What the support chat screen binds to: the chat view of the mounted container (shown or
// not, the page's address, the session script) and closing it. The shell loads the screen
// only while `shown`, so the web engine starts with the first chat.

#include "core/state/provider_scope.h"

#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tolva {

class SupportChatView;

class SupportChatModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool helpdesk READ helpdesk NOTIFY changed)
    Q_PROPERTY(QUrl address READ address NOTIFY changed)
    Q_PROPERTY(QString sessionScript READ sessionScript NOTIFY sessionScriptChanged)
public:
    explicit SupportChatModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);
    ~SupportChatModel() override;

    bool shown() const;
    bool helpdesk() const;
    QUrl address() const;
    QString sessionScript() const;

    Q_INVOKABLE void close();

signals:
    void changed();
    void sessionScriptChanged();

private:
    std::shared_ptr<SupportChatView> _view;
};

} // namespace tolva
