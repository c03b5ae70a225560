/*
 * Keeps two files: the learner's per-device answer about reminders, and the reminder agent's
 * autostart entry. reminderAnswer turns the answer file into yes, no or none, and
 * reminderConsentGiven and remindersOnForThisDevice are built on it. syncReminderAutostart writes
 * the entry only when the switch is on, the answer is yes and an agent program exists, and removes
 * it otherwise. The entry's text is the shipped template with its Exec line replaced by the
 * agent's quoted path.
 */
#include "features/notifications/reminder_autostart.h"

#include "core/log.h"
#include "features/notifications/local_notifier.h"
#include "features/notifications/reminder_agent.h"
#include "handoff/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace tolva {

namespace {
// One argument of an entry's Exec line: quoted with its reserved characters escaped, then
// escaped again as an entry's string value.
std::optional<QString> desktopExecArgument(const QString &argument)
{
    // A line break would end the Exec line inside the entry, so such a path cannot be written at
    // all.
    if (argument.contains(QLatin1Char('\n')) || argument.contains(QLatin1Char('\r')))
        return std::nullopt;
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/._+-]+$"));
    // Paths made only of these characters need neither quoting nor escaping and go in unchanged.
    if (plain.match(argument).hasMatch())
        return argument;
    QString quoted;
    for (const QChar c : argument) {
        // Inside the double quotes, the quote, backtick, dollar and backslash each take a
        // backslash, and a percent sign is doubled so it is not read as a field code; a b$c
        // becomes a b\$c at this stage.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c == QLatin1Char('%') ? QStringLiteral("%%") : QString(c);
    }
    // Every backslash, including those just added, is doubled for the string-value escaping, so a
    // b$c ends as "a b\\$c".
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
} // namespace

std::optional<QString> reminderAutostartEntry(const QString &agentProgram)
{
    const auto exec = desktopExecArgument(agentProgram);
    QFile templateFile(QStringLiteral(":/packaging/quendrel-reminders.desktop"));
    if (!exec || !templateFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringList lines = QString::fromUtf8(templateFile.readAll()).split(QLatin1Char('\n'));
    for (QString &line : lines) {
        // Each line starting with Exec= is replaced. The rest of the template comes back as it
        // was, including a trailing empty element left by its final newline.
        if (line.startsWith(QStringLiteral("Exec=")))
            line = QStringLiteral("Exec=") + *exec;
    }
    return lines.join(QLatin1Char('\n'));
}

std::optional<bool> reminderAnswer(const ReminderAutostart &autostart)
{
    if (autostart.consentFile.isEmpty())
        return std::nullopt;
    // At most 8 bytes are read; when no content comes back there is no answer.
    const std::optional<QByteArray> answer = private_files::readRegularFile(autostart.consentFile, 8);
    if (!answer)
        return std::nullopt;
    // Any content not starting with no reads as yes, so a file holding only yes, as earlier ones
    // did, still counts.
    return !answer->startsWith("no");
}

bool reminderConsentGiven(const ReminderAutostart &autostart)
{
    // An absent answer is not consent.
    return reminderAnswer(autostart) == true;
}

bool remindersOnForThisDevice(const ReminderAutostart &autostart, bool accountSwitch)
{
    // The device's own answer wins; only when the learner was never asked here does the account's
    // switch decide.
    return reminderAnswer(autostart).value_or(accountSwitch);
}

void recordReminderConsent(const ReminderAutostart &autostart, bool yes)
{
    // Nothing is written when the same answer is already stored. A failed write is only logged, so
    // the old answer stays.
    if (autostart.consentFile.isEmpty() || reminderAnswer(autostart) == yes)
        return;
    if (!private_files::replaceFile(autostart.consentFile, yes ? "yes\n" : "no\n"))
        logWarn(QStringLiteral("notif"), (yes ? QStringLiteral("Accord pour les rappels non enregistré : ")
                                              : QStringLiteral("Refus des rappels non enregistré : ")) +
                                             autostart.consentFile);
}

void syncReminderAutostart(const ReminderAutostart &autostart, bool enabled)
{
    if (autostart.entryFile.isEmpty())
        return;
    // All three conditions are needed, so a missing agent program also removes the entry.
    const bool wanted = enabled && reminderConsentGiven(autostart) && !autostart.agentProgram.isEmpty();
    const auto entry = wanted ? reminderAutostartEntry(autostart.agentProgram) : std::nullopt;
    // The entry is also removed when its text cannot be built (a path that cannot be written, or a
    // missing template). exists alone follows a link and misses a dangling one, hence the
    // isSymLink test.
    if (!entry) {
        // A link in its place goes as a link.
        if ((QFileInfo::exists(autostart.entryFile) || QFileInfo(autostart.entryFile).isSymLink()) && !QFile::remove(autostart.entryFile))
            logWarn(QStringLiteral("notif"), QStringLiteral("Démarrage des rappels non retiré : ") + autostart.entryFile);
        return;
    }
    const QByteArray bytes = entry->toUtf8();
    // The file is rewritten only when its bytes differ, so repeated syncs leave it untouched.
    if (private_files::readRegularFile(autostart.entryFile, bytes.size()) == bytes)
        return;
    if (!private_files::replaceFile(autostart.entryFile, bytes))
        logWarn(QStringLiteral("notif"), QStringLiteral("Démarrage des rappels non enregistré : ") + autostart.entryFile);
}

const Provider<ReminderAutostart> reminderAutostartProvider(QStringLiteral("reminderAutostartProvider"), [](Ref &) {
    // The consent file sits in the folder of the pending reminders file; the agent path is empty
    // when no executable agent is beside the application.
    return ReminderAutostart{QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                 QStringLiteral("/autostart/quendrel-reminders.desktop"),
                             reminderAgentProgram(), QFileInfo(pendingNotificationsFile()).absolutePath() + QStringLiteral("/reminders_consent")};
});

} // namespace tolva
