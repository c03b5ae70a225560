#pragma once

// Text shared from other applications: each text opens the new-card form through the router,
// like any other location. For now texts arrive only through `receive`; the hand-off receiver
// of the share program completes it.

#include <QString>
#include <QStringList>

#include <memory>

namespace tolva {

class AppRouter;

class SharedTextIntake {
public:
    static SharedTextIntake &instance();
    void start(std::weak_ptr<AppRouter> router);
    void dispose();
    bool started() const { return _started; }
    // Opens "/explore/card/new" with the text as its word (dropped while not started).
    void receive(const QString &text);

private:
    std::weak_ptr<AppRouter> _router;
    bool _started = false;
};

} // namespace tolva
