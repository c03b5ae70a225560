#pragma once

// The boot's diagnostic lines: "+<seconds>s  <message>", the seconds counted from the first
// line of the process. The list only grows; a retried boot appends to it.

#include "core/qml_singleton.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace tolva {

class BootDiagnostics : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static BootDiagnostics *create(QQmlEngine *, QJSEngine *) { return sharedQmlSingleton(&instance()); }

private:
    Q_PROPERTY(QStringList lines READ lines NOTIFY linesChanged)
public:
    static BootDiagnostics &instance();

    QStringList lines() const { return _lines; }
    void add(const QString &message);

    // For tests: where elapsed milliseconds come from, and a fresh start.
    void setElapsedSource(std::function<qint64()> source);
    void resetForTests();

signals:
    void linesChanged();

private:
    BootDiagnostics() = default;
    QStringList _lines;
    QElapsedTimer _sinceStart;
    std::function<qint64()> _elapsed;
    bool _started = false;
};

void addBootDiagnostic(const QString &message);
inline QStringList bootDiagnostics()
{
    return BootDiagnostics::instance().lines();
}

} // namespace tolva
