#pragma once

// The application's side of the share program's hand-off. The entry points (a start with the
// hand-off URL, and the URL handed to the running instance) read the hand-off list from the
// group's shared defaults, turn locations into paths inside the shared container and keep the
// result; the application's code reads it like a channel: `getInitialMedia`, `reset`, and the
// `mediaReceived` signal for each hand-off while the application runs.

#include "handoff/handoff_record.h"
#include "handoff/shared_container.h"

#include <QObject>
#include <QString>

#include <optional>
#include <variant>

namespace tolva {

class HandoffReceiver : public QObject {
    Q_OBJECT
public:
    // The application's receiver over the group of this build.
    static HandoffReceiver &instance();
    HandoffReceiver(handoff::SharedGroup group, QString bundleId, QObject *parent = nullptr);

    // Entry points. A start with the hand-off URL, or with no URL (a hand-off stored while the
    // application was closed), delivers launch data and answers true; a URL handed over while
    // running answers whether it was the hand-off URL.
    bool didFinishLaunching(const std::optional<QString> &url);
    bool openUrl(const QString &url);

    // The channel's methods. `getInitialMedia`: JSON text of the list handed over at launch.
    std::optional<QString> getInitialMedia() const;
    void reset();
    struct NotImplemented {};
    // "getInitialMedia", "reset"; any other method answers NotImplemented.
    std::variant<std::optional<QString>, NotImplemented> handle(const QString &method);

    bool hasMatchingSchemePrefix(const QString &url) const;
    // Reads the stored hand-off and takes it out of the shared defaults, so that a later
    // hand-off URL never delivers the same list again. True when a list was read.
    bool receiveHandOff(bool asLaunchData);
    // A container path from a stored location: "file://" locations only, resolved inside the
    // shared container; none for anything else.
    std::optional<QString> resolveSharedPath(const QString &text) const;
    static std::optional<QString> encodeList(const std::optional<handoff::SharedMediaList> &list);

    const std::optional<handoff::SharedMediaList> &initialMedia() const { return _initialMedia; }
    const std::optional<handoff::SharedMediaList> &latestMedia() const { return _latestMedia; }

signals:
    // One per handled hand-off: the JSON text of the latest list.
    void mediaReceived(const QString &json);

private:
    handoff::SharedGroup _group;
    QString _bundleId;
    std::optional<handoff::SharedMediaList> _initialMedia;
    std::optional<handoff::SharedMediaList> _latestMedia;
};

} // namespace tolva
