/*
 * Holds one replaceable process-wide instance of each platform service, made on first use with the
 * desktop default; setInstance with null puts that default back. The mail share builds a mailto
 * address and hands it to whichever opener is installed.
 */
#include "core/utils/platform_links.h"

#include "core/network/url_policy.h"
#include "core/utils/query_value.h"

#include <QDesktopServices>

namespace tolva {

namespace {
// Function-local statics, so a default exists from the first call, before any setInstance.
std::shared_ptr<UrlOpener> &openerSlot()
{
    static std::shared_ptr<UrlOpener> s = std::make_shared<DesktopUrlOpener>();
    return s;
}
std::shared_ptr<InAppBrowser> &browserSlot()
{
    static std::shared_ptr<InAppBrowser> s = std::make_shared<NoInAppBrowser>();
    return s;
}
std::shared_ptr<ShareService> &shareSlot()
{
    static std::shared_ptr<ShareService> s = std::make_shared<MailShareService>();
    return s;
}
} // namespace

UrlOpener &UrlOpener::instance()
{
    return *openerSlot();
}

void UrlOpener::setInstance(std::shared_ptr<UrlOpener> opener)
{
    openerSlot() = opener ? std::move(opener) : std::make_shared<DesktopUrlOpener>();
}

bool DesktopUrlOpener::openExternal(const QUrl &url)
{
    // An address that isOpenableUrl rejects never reaches QDesktopServices; openDefault below does
    // exactly the same.
    return isOpenableUrl(url) && QDesktopServices::openUrl(url);
}

bool DesktopUrlOpener::openDefault(const QUrl &url)
{
    return isOpenableUrl(url) && QDesktopServices::openUrl(url);
}

InAppBrowser &InAppBrowser::instance()
{
    return *browserSlot();
}

void InAppBrowser::setInstance(std::shared_ptr<InAppBrowser> browser)
{
    browserSlot() = browser ? std::move(browser) : std::make_shared<NoInAppBrowser>();
}

ShareService &ShareService::instance()
{
    return *shareSlot();
}

void ShareService::setInstance(std::shared_ptr<ShareService> service)
{
    shareSlot() = service ? std::move(service) : std::make_shared<MailShareService>();
}

QCoro::Task<void> MailShareService::share(QString text, QString subject)
{
    QUrl url(QStringLiteral("mailto:"));
    // Both values are already percent-encoded, so StrictMode keeps the query as given: a "&" in
    // the subject is %26 and cannot start a new field.
    url.setQuery(QStringLiteral("subject=") + encodeQueryValue(subject) + QStringLiteral("&body=") + encodeQueryValue(text),
                 QUrl::StrictMode);
    UrlOpener::instance().openExternal(url);
    co_return;
}

} // namespace tolva
