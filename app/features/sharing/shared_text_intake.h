#pragma once

// Text shared from other applications: for the whole life of the application it listens to
// the hand-off receiver, takes the first shared text, removes web addresses from it and opens
// the new-card form with it and automatic translation. Files, images and bare links are left
// alone.

#include <QMetaObject>
#include <QString>

#include <memory>

namespace tolva {

class Router;
class HandoffReceiver;

class SharedTextIntake {
public:
    static SharedTextIntake &instance();
    // Safe to call again: a started intake does nothing. `receiver` defaults to the
    // application's.
    void start(std::weak_ptr<Router> router, HandoffReceiver *receiver = nullptr);
    void dispose();
    bool started() const { return _started; }

    // Every web address replaced by a blank, blanks collapsed, trimmed.
    static QString stripUrl(const QString &text);
    // Handles one delivered list (JSON text of hand-off records).
    void handleList(const QString &json, const QString &failureMessage);

private:
    std::weak_ptr<Router> _router;
    HandoffReceiver *_receiver = nullptr;
    QMetaObject::Connection _subscription;
    bool _started = false;
};

} // namespace tolva
