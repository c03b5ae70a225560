#pragma once

// Which addresses the application may request or hand to the platform, and how addresses
// appear in logs and error texts.

#include <QString>
#include <QUrl>

namespace tolva {

// https, or http/https on a loopback host (local servers of the tests).
bool isAllowedRequestUrl(const QUrl &url);

// Throws ArgumentError for an address that isAllowedRequestUrl refuses.
void requireAllowedRequestUrl(const QUrl &url);

// http, https or mailto: the addresses that may be opened outside the application.
bool isOpenableUrl(const QUrl &url);

// The address without user info, query and fragment, for logs and error texts.
QString urlForLog(const QUrl &url);

// `text` with every occurrence of the full address replaced by its form for logs.
QString withoutQuery(const QString &text, const QUrl &url);

} // namespace tolva
