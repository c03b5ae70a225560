#pragma once

// Platform services behind the outside-link helpers: opening an address in another
// application, the in-application browser view, and the share sheet. Each is injectable;
// tests install recorders.

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <memory>

namespace tolva {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Opens the address in an outside application; false when none took it.
    virtual bool openExternal(const QUrl &url) = 0;
    // The platform's default handling of the address.
    virtual bool openDefault(const QUrl &url) = 0;

    static UrlOpener &instance();
    static void setInstance(std::shared_ptr<UrlOpener> opener); // null: the desktop opener
};

// The desktop's handlers (QDesktopServices); takes http, https and mailto only.
class DesktopUrlOpener final : public UrlOpener {
public:
    bool openExternal(const QUrl &url) override;
    bool openDefault(const QUrl &url) override;
};

class InAppBrowser {
public:
    virtual ~InAppBrowser() = default;
    // Shows the address in a browser view over the application; false when it cannot.
    virtual bool open(const QUrl &url) = 0;

    static InAppBrowser &instance();
    static void setInstance(std::shared_ptr<InAppBrowser> browser); // null: NoInAppBrowser
};

// The desktop has no browser sheet over the application: every address goes outside.
class NoInAppBrowser final : public InAppBrowser {
public:
    bool open(const QUrl &) override { return false; }
};

class ShareService {
public:
    virtual ~ShareService() = default;
    // Offers `text` to the learner's other applications; `subject` is used by mail programs.
    virtual QCoro::Task<void> share(QString text, QString subject) = 0;

    static ShareService &instance();
    static void setInstance(std::shared_ptr<ShareService> service); // null: MailShareService
};

// The desktop has no share sheet: a new mail with the subject and the text, through the URL
// opener.
class MailShareService final : public ShareService {
public:
    QCoro::Task<void> share(QString text, QString subject) override;
};

} // namespace tolva
