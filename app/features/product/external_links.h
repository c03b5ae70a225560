#pragma once

// Opening addresses outside the application or in the in-application browser view, sharing
// the application, and the store page where the learner writes a review. None of them fails
// towards its caller.

#include <QCoroTask>
#include <QString>

namespace tolva {

struct AppConfig;

// The maker's public website, appended to the shared text.
inline const QString kMakerWebsite = QStringLiteral("https://www.quendrel.app");
// The store that lists the application.
inline const QString kAppStoreHost = QStringLiteral("https://apps.apple.com");

// Opens an http, https or mailto address in an outside application; other schemes are refused
// (logged under "links"), an address that cannot be parsed is ignored.
QCoro::Task<void> openExternalUrl(QString url);

// Prefers the in-application browser view; falls back to openExternalUrl when the view
// refuses the address or is missing.
QCoro::Task<void> openInAppBrowser(QString url);

// The system share sheet with the share text (the interface language's "titleShare"), a line
// break and the website, and the mail subject ("shareEmailTitle").
QCoro::Task<void> shareQuendrel(QString shareText, QString emailSubject);

// The application's store page with the review form open.
QString rateAppUrl(const AppConfig &config);

} // namespace tolva
