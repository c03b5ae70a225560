/*
 * Every log line passes through write. Its message, stack and error text are stripped of
 * credentials, it goes to a Qt category named by its tag at the level's severity, and each sink
 * gets the same record. logError then passes that filtered record to the crash reporter when it
 * collects. LogCapture is a sink that keeps the records.
 */
#include "core/log.h"

#include "core/crash_reporter.h"
#include "core/errors.h"
#include "core/network/secret_filter.h"

#include <QDateTime>
#include <QLoggingCategory>

#include <map>
#include <memory>

namespace tolva {

namespace {

struct SinkEntry {
    // Ids come from addLogSink and let a sink be removed without comparing functions.
    int id;
    LogSink sink;
};

std::vector<SinkEntry> &sinks()
{
    static std::vector<SinkEntry> s;
    return s;
}

// One category per tag; QLoggingCategory keeps the name pointer, so the bytes live here.
const QLoggingCategory &categoryFor(const QString &tag)
{
    struct Entry {
        QByteArray name;
        std::unique_ptr<QLoggingCategory> category;
    };
    // Entries are never removed, so a returned category and its name bytes stay valid for the
    // whole process.
    static std::map<QString, Entry> categories;
    auto it = categories.find(tag);
    if (it == categories.end()) {
        Entry e;
        e.name = tag.toUtf8();
        // Enabling info and more severe messages means every LogLevel here reaches the console.
        e.category = std::make_unique<QLoggingCategory>(e.name.constData(), QtInfoMsg);
        it = categories.emplace(tag, std::move(e)).first;
    }
    return *it->second.category;
}

// The record as every sink and the console get it: no credential in any of its texts.
LogRecord write(const QString &tag, const QString &message, LogLevel level, std::exception_ptr error, const QString &stack)
{
    // Numbers start at 1 and grow by one per record across all tags, so records can be put in
    // order.
    static qint64 sequence = 0;
    LogRecord record{tag, withoutSecrets(message), level, ++sequence, QDateTime::currentMSecsSinceEpoch(), {}, {}, withoutSecrets(stack)};
    if (error) {
        const auto info = describeError(error);
        record.errorType = info.typeName;
        record.errorText = withoutSecrets(info.text);
    }
    const auto &cat = categoryFor(tag);
    QString line = record.message;
    // The console line puts the error text after a bar, for example "save failed | Invalid UTF-8
    // data".
    if (error)
        line += QStringLiteral(" | ") + record.errorText;
    switch (level) {
    case LogLevel::Info:
        qCInfo(cat).noquote() << line;
        break;
    case LogLevel::Warning:
        qCWarning(cat).noquote() << line;
        break;
    case LogLevel::Error:
        qCCritical(cat).noquote() << line;
        break;
    }
    // Copy: a sink may remove itself.
    const auto current = sinks();
    for (const auto &s : current)
        s.sink(record);
    return record;
}

} // namespace

void logInfo(const QString &tag, const QString &message)
{
    write(tag, message, LogLevel::Info, nullptr, {});
}

void logWarn(const QString &tag, const QString &message)
{
    write(tag, message, LogLevel::Warning, nullptr, {});
}

void logError(const QString &tag, const QString &message, std::exception_ptr error, const QString &stackTrace)
{
    const LogRecord record = write(tag, message, LogLevel::Error, error, stackTrace);
    auto &reporter = CrashReporter::instance();
    if (reporter.isCollecting()) {
        // Without an error object, the message itself is reported, with the type name String.
        if (error)
            reporter.recordNonFatal(ErrorInfo{record.errorType, record.errorText}, record.stackTrace);
        else
            reporter.recordNonFatal(ErrorInfo{QStringLiteral("String"), record.message}, record.stackTrace);
    }
}

int addLogSink(LogSink sink)
{
    static int nextId = 1;
    // Ids start at 1 and are never reused, so removing one sink cannot remove another.
    const int id = nextId++;
    sinks().push_back({id, std::move(sink)});
    return id;
}

void removeLogSink(int id)
{
    // An unknown id removes nothing.
    std::erase_if(sinks(), [id](const SinkEntry &e) { return e.id == id; });
}

LogCapture::LogCapture()
    : _id(addLogSink([this](const LogRecord &r) { _records.push_back(r); }))
{
}

LogCapture::~LogCapture()
{
    removeLogSink(_id);
}

std::vector<LogRecord> LogCapture::withTag(const QString &tag) const
{
    std::vector<LogRecord> out;
    for (const auto &r : _records)
        if (r.tag == tag)
            out.push_back(r);
    return out;
}

bool LogCapture::contains(const QString &tag, const QString &message) const
{
    for (const auto &r : _records)
        if (r.tag == tag && r.message == message)
            return true;
    return false;
}

} // namespace tolva
