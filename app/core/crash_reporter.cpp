#include "core/crash_reporter.h"

#include "core/log.h"
#include "core/storage/app_directories.h"
#include "handoff/private_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

namespace tolva {

namespace {
constexpr size_t kRecentLogLines = 100;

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
        _recentLog.push_back(QStringLiteral("[%1] %2: %3").arg(int(r.level)).arg(r.tag, r.message));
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
    report.timeMs = QDateTime::currentMSecsSinceEpoch();
    report.recentLog.assign(_recentLog.begin(), _recentLog.end());
    _reports.push_back(report);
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
    if (!private_files::makeFolders(QFileInfo(_filePath).absolutePath()))
        return;
    QFile file(_filePath);
    if (file.open(QIODevice::Append | QIODevice::Text)) {
        private_files::narrowToOwner(_filePath);
        file.write(QByteArray::fromStdString(line.dump()));
        file.write("\n");
    }
}

} // namespace tolva
