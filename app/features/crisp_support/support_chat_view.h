#pragma once

// The support chat and help centre shown in the application's web view. The web client asks
// the page's address first: when the network does not answer, the chat is unavailable and
// nothing is shown. Session texts reach the page once it is loaded, as one script that hands
// them to the page (`window.tolvaSupportSession`, JSON with "data" and "segments").

#include "features/crisp_support/crisp_support.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tolva {

class SupportChatView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the support chat client")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool helpdesk READ helpdesk NOTIFY changed)
    Q_PROPERTY(QUrl address READ address NOTIFY changed)
    Q_PROPERTY(QString sessionScript READ sessionScript NOTIFY sessionScriptChanged)
public:
    using QObject::QObject;

    bool shown() const { return _shown; }
    bool helpdesk() const { return _helpdesk; }
    QUrl address() const { return _address; }
    QString sessionScript() const { return _sessionScript; }

    void show(const QUrl &address, bool helpdesk);
    void setSession(const std::vector<std::pair<QString, QString>> &data, const QStringList &segments);
    Q_INVOKABLE void close();

signals:
    void changed();
    void sessionScriptChanged();

private:
    bool _shown = false;
    bool _helpdesk = false;
    QUrl _address;
    QString _sessionScript;
};

extern const Provider<std::shared_ptr<SupportChatView>> supportChatViewProvider;

class WebSupportChatClient final : public SupportChatClient {
public:
    // The network must answer within this limit for the chat to open.
    static constexpr qint64 kReachTimeLimitMs = 10000;

    WebSupportChatClient(std::shared_ptr<SupportChatView> view, QUrl chatUrl, QUrl helpdeskUrl);

    QCoro::Task<void> openChat(QString websiteId, std::optional<QString> userEmail) override;
    void setSessionText(const QString &key, const QString &value) override;
    void setSessionSegments(const QStringList &segments) override;
    QCoro::Task<void> openHelpdesk(QString websiteId) override;

private:
    QCoro::Task<void> openPage(QUrl address, bool helpdesk);

    std::shared_ptr<SupportChatView> _view;
    QUrl _chatUrl;
    QUrl _helpdeskUrl;
    std::vector<std::pair<QString, QString>> _data;
    QStringList _segments;
};

} // namespace tolva
