/*
 * Provides fakes of the URL opener, the in-app browser and the share service that record each
 * request. A holder installs them as the global instances for its lifetime and sets each instance
 * to null when it is destroyed.
 */
#pragma once

// Recorders of the link and share services, installed for the life of the object.

#include "core/utils/platform_links.h"

#include <QStringList>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tolva::test {

struct RecordingUrlOpener final : UrlOpener {
    bool externalAnswer = true;
    // When set, openExternal throws instead of answering, so that tests can reach callers that
    // must survive a failing handler.
    bool throws = false;
    QStringList external;
    QStringList defaults;
    bool openExternal(const QUrl &url) override
    {
        // The URL is recorded before the throw, so a call that fails still appears in external.
        external << url.toString();
        if (throws)
            throw std::runtime_error("no handler");
        return externalAnswer;
    }
    bool openDefault(const QUrl &url) override
    {
        defaults << url.toString();
        return true;
    }
};

struct RecordingInAppBrowser final : InAppBrowser {
    bool answer = true;
    // Works like the opener's switch: open records the URL first, then throws.
    bool throws = false;
    QStringList opened;
    bool open(const QUrl &url) override
    {
        opened << url.toString();
        if (throws)
            throw std::runtime_error("view unavailable");
        return answer;
    }
};

struct RecordingShareService final : ShareService {
    std::vector<std::pair<QString, QString>> shared; // text, subject
    QCoro::Task<void> share(QString text, QString subject) override
    {
        shared.emplace_back(std::move(text), std::move(subject));
        co_return;
    }
};

// Installs the three recorders; puts the production services back at the end.
struct PlatformLinkRecorders {
    // The test keeps its own pointers so it can read the records after the code under test has
    // used the installed instances.
    std::shared_ptr<RecordingUrlOpener> opener = std::make_shared<RecordingUrlOpener>();
    std::shared_ptr<RecordingInAppBrowser> browser = std::make_shared<RecordingInAppBrowser>();
    std::shared_ptr<RecordingShareService> share = std::make_shared<RecordingShareService>();
    PlatformLinkRecorders()
    {
        UrlOpener::setInstance(opener);
        InAppBrowser::setInstance(browser);
        ShareService::setInstance(share);
    }
    ~PlatformLinkRecorders()
    {
        UrlOpener::setInstance(nullptr);
        InAppBrowser::setInstance(nullptr);
        ShareService::setInstance(nullptr);
    }
};

} // namespace tolva::test
