#pragma once

// The log facade: tagged lines at information (800), warning (900) and error (1000) levels,
// written through Qt logging categories named by the tag. logError also reports to crash
// reporting when it collects.

#include <QString>

#include <exception>
#include <functional>
#include <vector>

namespace tolva {

enum class LogLevel { Info = 800, Warning = 900, Error = 1000 };

struct LogRecord {
    QString tag;
    QString message;
    LogLevel level;
    qint64 sequence;
    qint64 timeMs;
    QString errorType; // empty without an error object
    QString errorText;
    QString stackTrace;
};

void logInfo(const QString &tag, const QString &message);
void logWarn(const QString &tag, const QString &message);
void logError(const QString &tag, const QString &message, std::exception_ptr error = nullptr,
              const QString &stackTrace = {});

// Receives every record, for tests and the local crash recorder.
using LogSink = std::function<void(const LogRecord &)>;
int addLogSink(LogSink sink);
void removeLogSink(int id);

// Collects records while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const std::vector<LogRecord> &records() const { return _records; }
    std::vector<LogRecord> withTag(const QString &tag) const;
    bool contains(const QString &tag, const QString &message) const;
    void clear() { _records.clear(); }

private:
    int _id;
    std::vector<LogRecord> _records;
};

} // namespace tolva
