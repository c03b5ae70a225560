#pragma once

// The application object of `main`, and the last word of a process that ends on an exception.
//
// An exception that leaves an event handler (a lambda connected to a signal, a queued call, a
// timer, a getter or invokable that QML calls) would cross Qt's event loop, which rethrows it out
// of exec(): the process ends in std::terminate. GuardedApplication stops it at the delivery of
// the event instead: it goes to the uncaught-error hook (logged, recorded as a crash report) and
// the loop goes on.

#include <QGuiApplication>

namespace tolva {

class GuardedApplication : public QGuiApplication {
public:
    using QGuiApplication::QGuiApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};

// When the process ends in std::terminate all the same (an exception thrown where nothing can
// catch it), records a fatal crash report of it first, then ends as before.
void installTerminateReport();

} // namespace tolva
