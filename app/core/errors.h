#pragma once

// Failures inside the application are C++ exceptions derived from TolvaError; each carries
// the type name used in logs, analytics ("error_type") and crash reports.

#include <QString>

#include <exception>
#include <stdexcept>

namespace tolva {

class TolvaError : public std::runtime_error {
public:
    explicit TolvaError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
    virtual QString typeName() const { return QStringLiteral("TolvaError"); }
    // The error's text form, as logs show it.
    virtual QString text() const { return QString::fromUtf8(what()); }
};

#define TOLVA_ERROR_TYPE(Name, Base)                                                                                   \
    class Name : public Base {                                                                                         \
    public:                                                                                                            \
        using Base::Base;                                                                                              \
        QString typeName() const override { return QStringLiteral(#Name); }                                           \
    };

TOLVA_ERROR_TYPE(StateError, TolvaError)
TOLVA_ERROR_TYPE(FormatError, TolvaError)
TOLVA_ERROR_TYPE(ArgumentError, TolvaError)

// A time limit passed.
class TimeoutError : public TolvaError {
public:
    explicit TimeoutError(qint64 limitMs)
        : TolvaError(QStringLiteral("Time limit of %1 ms passed").arg(limitMs))
        , _limitMs(limitMs)
    {
    }
    QString typeName() const override { return QStringLiteral("TimeoutError"); }
    qint64 limitMs() const { return _limitMs; }

private:
    qint64 _limitMs;
};

// An error reported by a platform service (keychain, audio session, ...), with its code.
class PlatformError : public TolvaError {
public:
    PlatformError(QString code, QString message)
        : TolvaError(QStringLiteral("PlatformException(%1, %2)").arg(code, message))
        , _code(std::move(code))
        , _message(std::move(message))
    {
    }
    QString typeName() const override { return QStringLiteral("PlatformException"); }
    const QString &code() const { return _code; }
    const QString &message() const { return _message; }

private:
    QString _code;
    QString _message;
};

// The audio player's playback was interrupted by a newer load or a stop; harmless.
class PlaybackInterruptedError : public TolvaError {
public:
    PlaybackInterruptedError()
        : TolvaError(QStringLiteral("Loading interrupted"))
    {
    }
    QString typeName() const override { return QStringLiteral("PlayerInterruptedException"); }
};

struct ErrorInfo {
    QString typeName;
    QString text;
};

// Type name and text form of any exception (ours, the standard library's, or unknown).
ErrorInfo describeError(std::exception_ptr error);

// Runs `f` and turns a thrown exception into its description, for tests and logs.
template <class F>
ErrorInfo captureError(F &&f)
{
    try {
        f();
    } catch (...) {
        return describeError(std::current_exception());
    }
    return {};
}

} // namespace tolva
