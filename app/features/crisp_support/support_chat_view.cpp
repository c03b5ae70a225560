/*
 * Holds what the web view shows for support: whether it is shown, the page address, whether it is
 * the help centre, and a session script. It also defines the web client that fills the view. The
 * client first probes the address with one HTTP request and shows the page only on a 2xx answer.
 * Session texts gathered by the client are rebuilt into one JSON script on every change.
 */
#include "features/crisp_support/support_chat_view.h"

#include "core/network/http_errors.h"
#include "core/network/http_send.h"

#include <nlohmann/json.hpp>

namespace tolva {

void SupportChatView::show(const QUrl &address, bool helpdesk)
{
    _address = address;
    _helpdesk = helpdesk;
    _shown = true;
    // A new page drops the previous session script, and signals only if there was one, so an
    // earlier chat's texts are not handed to the new page.
    if (!std::exchange(_sessionScript, QString()).isEmpty())
        emit sessionScriptChanged();
    emit changed();
}

void SupportChatView::setSession(const std::vector<std::pair<QString, QString>> &data, const QStringList &segments)
{
    // ordered_json keeps insertion order, so "data" comes before "segments" and data keys keep the
    // order they were set in; a repeated key keeps its first place but takes the last value.
    nlohmann::ordered_json session = nlohmann::ordered_json::object();
    session["data"] = nlohmann::ordered_json::object();
    for (const auto &[key, value] : data)
        session["data"][key.toStdString()] = value.toStdString();
    session["segments"] = nlohmann::ordered_json::array();
    for (const auto &segment : segments)
        session["segments"].push_back(segment.toStdString());
    // ASCII-only JSON is a valid script literal (no raw line separators); the texts never
    // become code.
    _sessionScript = QStringLiteral("window.tolvaSupportSession = ") +
                     QString::fromStdString(session.dump(-1, ' ', true)) + QLatin1Char(';');
    emit sessionScriptChanged();
}

void SupportChatView::close()
{
    // Closing a view that is already closed emits nothing.
    if (!std::exchange(_shown, false))
        return;
    emit changed();
}

const Provider<std::shared_ptr<SupportChatView>> supportChatViewProvider(
    QStringLiteral("supportChatViewProvider"), [](Ref &) { return std::make_shared<SupportChatView>(); });

WebSupportChatClient::WebSupportChatClient(std::shared_ptr<SupportChatView> view, QUrl chatUrl, QUrl helpdeskUrl)
    : _view(std::move(view))
    , _chatUrl(std::move(chatUrl))
    , _helpdeskUrl(std::move(helpdeskUrl))
{
}

QCoro::Task<void> WebSupportChatClient::openPage(QUrl address, bool helpdesk)
{
    auto view = _view;
    bool answered = false;
    try {
        // A status outside 200 to 299, or a connection, protocol or timeout failure, leaves
        // answered false; other exceptions propagate to the caller.
        const HttpResponse r = co_await tolvaHttpSend(address, kReachTimeLimitMs, std::nullopt, {}, false);
        answered = r.status >= 200 && r.status <= 299;
    } catch (const HttpConnectionError &) {
    } catch (const HttpProtocolError &) {
    } catch (const TimeoutError &) {
    }
    if (!answered)
        throw SupportChatUnavailable(QStringLiteral("Support chat unreachable"));
    view->show(address, helpdesk);
}

QCoro::Task<void> WebSupportChatClient::openChat(QString websiteId, std::optional<QString> userEmail)
{
    // Each new chat starts with no session texts or segments; openHelpdesk keeps them.
    _data.clear();
    _segments.clear();
    QUrl address = _chatUrl;
    HttpForm query{{QStringLiteral("website_id"), websiteId}};
    if (userEmail)
        query.emplace_back(QStringLiteral("user_email"), *userEmail);
    address.setQuery(encodeForm(query), QUrl::StrictMode);
    co_await openPage(address, false);
}

void WebSupportChatClient::setSessionText(const QString &key, const QString &value)
{
    if (key.isEmpty() || value.isEmpty())
        throw ArgumentError(QStringLiteral("Key and value for session data must not be empty."));
    _data.emplace_back(key, value);
    _view->setSession(_data, _segments);
}

void WebSupportChatClient::setSessionSegments(const QStringList &segments)
{
    _segments = segments;
    _view->setSession(_data, _segments);
}

QCoro::Task<void> WebSupportChatClient::openHelpdesk(QString websiteId)
{
    QUrl address = _helpdeskUrl;
    address.setQuery(encodeForm({{QStringLiteral("website_id"), websiteId}}), QUrl::StrictMode);
    co_await openPage(address, true);
}

} // namespace tolva
