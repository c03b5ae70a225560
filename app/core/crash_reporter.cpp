#include "core/crash_reporter.h"

#include "core/log.h"
#include "core/network/secret_filter.h"
#include "core/storage/app_directories.h"
#include "core/utils/html_text.h"
#include "handoff/private_files.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <cstdio>

namespace tolva {

namespace {
constexpr size_t kRecentLogLines = 100;
// A report stays small whatever it carries: its texts are cut, and the log lines it copies,
// the latest first, stop at a total.
constexpr qsizetype kReportTextChars = 4000;
constexpr qsizetype kRecentLineChars = 500;
constexpr qsizetype kRecentLogChars = 16 * 1024;
// Past this size the file is moved to "<file>.1" (the one before it goes) and a new one starts.
constexpr qint64 kReportFileMaxBytes = 1024 * 1024;
// Reports kept in memory for the administration screen.
constexpr size_t kReportsInMemory = 200;

std::shared_ptr<CrashReporter> &current()
{
    static std::shared_ptr<CrashReporter> reporter = std::make_shared<NoopCrashReporter>();
    return reporter;
}

const char *kindName(CrashReport::Kind kind)
{
    switch (kind) {
    case CrashReport::Kind::NonFatal:
        return "non_fatal";
    case CrashReport::Kind::Fatal:
        return "fatal";
    case CrashReport::Kind::Toolkit:
        return "toolkit";
    }
    return "";
}
} // namespace

CrashReporter &CrashReporter::instance()
{
    return *current();
}

void CrashReporter::setInstance(std::shared_ptr<CrashReporter> reporter)
{
    current() = reporter ? std::move(reporter) : std::make_shared<NoopCrashReporter>();
}

LocalCrashRecorder::LocalCrashRecorder(QString filePath)
    : _filePath(std::move(filePath))
{
    _sinkId = addLogSink([this](const LogRecord &r) {
        _recentLog.push_back(capShownText(QStringLiteral("[%1] %2: %3").arg(int(r.level)).arg(r.tag, r.message), kRecentLineChars));
        if (_recentLog.size() > kRecentLogLines)
            _recentLog.pop_front();
    });
}

LocalCrashRecorder::~LocalCrashRecorder()
{
    removeLogSink(_sinkId);
}

QString LocalCrashRecorder::defaultFilePath()
{
    return dirs::documents() + QStringLiteral("/crash_reports.jsonl");
}

void LocalCrashRecorder::recordNonFatal(const ErrorInfo &error, const QString &stackTrace)
{
    add({CrashReport::Kind::NonFatal, error.typeName, error.text, stackTrace, 0, {}});
}

void LocalCrashRecorder::recordFatal(const ErrorInfo &error, const QString &stackTrace)
{
    add({CrashReport::Kind::Fatal, error.typeName, error.text, stackTrace, 0, {}});
}

void LocalCrashRecorder::recordToolkitError(const QString &details)
{
    add({CrashReport::Kind::Toolkit, QStringLiteral("ToolkitError"), details, {}, 0, {}});
}

void LocalCrashRecorder::add(CrashReport report)
{
    // Reports come from anywhere, a server's text included.
    report.errorText = capShownText(withoutSecrets(report.errorText), kReportTextChars);
    report.stackTrace = capShownText(withoutSecrets(report.stackTrace), kReportTextChars);
    report.timeMs = QDateTime::currentMSecsSinceEpoch();
    qsizetype copied = 0;
    auto first = _recentLog.end();
    while (first != _recentLog.begin() && copied + std::prev(first)->size() <= kRecentLogChars)
        copied += (--first)->size();
    report.recentLog.assign(first, _recentLog.end());
    _reports.push_back(report);
    if (_reports.size() > kReportsInMemory)
        _reports.erase(_reports.begin());
    if (_filePath.isEmpty())
        return;
    nlohmann::ordered_json line{
        {"kind", kindName(report.kind)},
        {"time", report.timeMs},
        {"error_type", report.errorType.toStdString()},
        {"error", report.errorText.toStdString()},
        {"stack", report.stackTrace.toStdString()},
        {"log", nlohmann::ordered_json::array()},
    };
    for (const auto &l : report.recentLog)
        line["log"].push_back(l.toStdString());
    const QByteArray bytes = QByteArray::fromStdString(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)) + '\n';
    if (const auto size = private_files::regularFileSize(_filePath); size && *size + bytes.size() > kReportFileMaxBytes) {
        // The file never grows past its size: when it cannot be moved, the report is dropped.
        if (::rename(QFile::encodeName(_filePath).constData(), QFile::encodeName(_filePath + QStringLiteral(".1")).constData()) != 0)
            return;
    }
    // Never through a link, never blocked by a pipe in the file's place: such a thing is removed
    // (a link as a link) and the report starts a new file.
    if (private_files::appendToRegularFile(_filePath, bytes))
        return;
    const QFileInfo place(_filePath);
    if (place.isSymLink() || (place.exists() && !place.isFile() && !place.isDir())) {
        QFile::remove(_filePath);
        private_files::appendToRegularFile(_filePath, bytes);
    }
}

} // namespace tolva
