#pragma once

// The support chat and help centre shown in the application's web view. The web client asks
// the page's address first: when the network does not answer, the chat is unavailable and
// nothing is shown. Session texts reach the page as one script that hands them to it
// (`window.tolvaSupportSession`, JSON with "data" and "segments"): the screen runs it when each
// document of the page is created, before the page's own scripts, and again in a loaded page
// when the texts change.

#include "features/crisp_support/crisp_support.h"

#include <QObject>
#include <QUrl>

namespace tolva {

// One per container; the screen reads it through SupportChatModel.
class SupportChatView : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool shown() const { return _shown; }
    bool helpdesk() const { return _helpdesk; }
    QUrl address() const { return _address; }
    QString sessionScript() const { return _sessionScript; }

    void show(const QUrl &address, bool helpdesk);
    void setSession(const std::vector<std::pair<QString, QString>> &data, const QStringList &segments);
    void close();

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
