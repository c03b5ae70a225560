/*
 * Turns text shared into the application into a new-card route. start runs once until dispose: it
 * handles the receiver's launch list and then every mediaReceived list. handleList takes the first
 * non-blank text record, strips web links and runs of whitespace, and opens the new-card screen
 * with the word as a query value. It then resets the receiver, so the launch list is not handled
 * again.
 */
#include "features/sharing/shared_text_intake.h"

#include "core/log.h"
#include "core/utils/query_value.h"
#include "features/sharing/handoff_receiver.h"
#include "core/routing/router.h"

#include <QRegularExpression>

#include <stdexcept>

namespace tolva {

SharedTextIntake &SharedTextIntake::instance()
{
    static SharedTextIntake intake;
    return intake;
}

void SharedTextIntake::start(std::weak_ptr<Router> router, HandoffReceiver *receiver)
{
    // A second start would add a second connection and handle the launch list again.
    if (_started)
        return;
    _started = true;
    _router = std::move(router);
    _receiver = receiver ? receiver : &HandoffReceiver::instance();
    if (const auto initial = _receiver->getInitialMedia())
        handleList(*initial, QStringLiteral("getInitialMedia a échoué"));
    _subscription = QObject::connect(_receiver, &HandoffReceiver::mediaReceived, _receiver,
                                     [this](const QString &json) { handleList(json, QStringLiteral("getMediaStream a échoué")); });
}

void SharedTextIntake::dispose()
{
    QObject::disconnect(_subscription);
    _subscription = {};
    _router.reset();
    _started = false;
}

QString SharedTextIntake::stripUrl(const QString &text)
{
    static const QRegularExpression url(QStringLiteral("https?://\\S+"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return QString(text).replace(url, QStringLiteral(" ")).replace(blanks, QStringLiteral(" ")).trimmed();
}

void SharedTextIntake::handleList(const QString &json, const QString &failureMessage)
{
    const auto list = handoff::decodeList(json.toUtf8());
    if (!list) {
        logError(QStringLiteral("sharing"), failureMessage,
                 std::make_exception_ptr(std::runtime_error("the shared list does not decode")));
        return;
    }
    QString text;
    for (const auto &record : *list) {
        if (record.type == handoff::SharedMediaType::text && !record.path.trimmed().isEmpty()) {
            text = record.path.trimmed();
            break;
        }
    }
    // A list with only files, links or blank text navigates nowhere and returns before reset, so
    // the receiver keeps its lists.
    if (text.isEmpty())
        return;
    const QString word = stripUrl(text);
    if (word.isEmpty())
        return;
    if (auto router = _router.lock()) {
        // The text is a query value, never part of the path.
        router->go(QStringLiteral("/explore/card/new?word=") + encodeQueryValue(word) + QStringLiteral("&autotranslate=1"));
    }
    if (_receiver)
        _receiver->reset();
}

} // namespace tolva
