#pragma once

// Crash reporting. The instance starts as the do-nothing reporter; the start-up installs the
// collecting one. Reports stay on this machine: the local recorder keeps them in memory and
// appends them as JSON lines to a file in the application's data folder. Nothing is sent.

#include "core/errors.h"

#include <QString>

#include <deque>
#include <memory>
#include <vector>

namespace tolva {

struct CrashReport {
    enum class Kind { NonFatal, Fatal, Toolkit };
    Kind kind;
    QString errorType;
    QString errorText;
    QString stackTrace;
    qint64 timeMs;
    std::vector<QString> recentLog; // the last log lines before the report
};

class CrashReporter {
public:
    virtual ~CrashReporter() = default;

    static CrashReporter &instance();
    static void setInstance(std::shared_ptr<CrashReporter> reporter);

    // True for the collecting reporter: only then do callers send it anything.
    virtual bool isCollecting() const = 0;
    virtual void recordNonFatal(const ErrorInfo &error, const QString &stackTrace) = 0;
    virtual void recordFatal(const ErrorInfo &error, const QString &stackTrace) = 0;
    virtual void recordToolkitError(const QString &details) = 0;
};

class NoopCrashReporter final : public CrashReporter {
public:
    bool isCollecting() const override { return false; }
    void recordNonFatal(const ErrorInfo &, const QString &) override {}
    void recordFatal(const ErrorInfo &, const QString &) override {}
    void recordToolkitError(const QString &) override {}
};

// The collecting reporter.
class LocalCrashRecorder final : public CrashReporter {
public:
    // `filePath` empty: keep in memory only.
    explicit LocalCrashRecorder(QString filePath = defaultFilePath());
    ~LocalCrashRecorder() override;

    static QString defaultFilePath();

    bool isCollecting() const override { return true; }
    void recordNonFatal(const ErrorInfo &error, const QString &stackTrace) override;
    void recordFatal(const ErrorInfo &error, const QString &stackTrace) override;
    void recordToolkitError(const QString &details) override;

    const std::vector<CrashReport> &reports() const { return _reports; }

private:
    void add(CrashReport report);

    QString _filePath;
    int _sinkId;
    std::deque<QString> _recentLog;
    std::vector<CrashReport> _reports;
};

} // namespace tolva
