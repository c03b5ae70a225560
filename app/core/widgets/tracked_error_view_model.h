#pragma once

// What the error view records: the first time it is shown it reports "error_shown" with the
// current screen and the error's type, and marks an error for the review prompt.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <exception>

namespace tolva {

class TrackedErrorViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString screen READ screen WRITE setScreen NOTIFY screenChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorChanged)
public:
    explicit TrackedErrorViewModel(QObject *parent = nullptr);

    QString screen() const { return _screen; }
    void setScreen(const QString &screen);
    QString errorText() const { return _errorText; }

    void setError(std::exception_ptr error);
    // Records the view once; later calls do nothing.
    Q_INVOKABLE void shown();
    bool recorded() const { return _recorded; }

signals:
    void screenChanged();
    void errorChanged();

private:
    QString _screen;
    QString _errorType;
    QString _errorText;
    bool _recorded = false;
};

} // namespace tolva
