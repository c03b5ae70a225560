#pragma once

// The reminder agent's autostart entry in the user's autostart folder: written while
// reminders are on (from the template shipped with the application, with the agent's full
// path), removed when they are off.

#include "core/state/provider_container.h"

#include <QString>

#include <optional>

namespace tolva {

struct ReminderAutostart {
    QString entryFile;
    // Empty: no agent beside the application, and no entry.
    QString agentProgram;
};

// The entry's text for `agentProgram`; none when the path cannot be written in an entry.
std::optional<QString> reminderAutostartEntry(const QString &agentProgram);
// Writes the entry (only when its text changed) or removes it.
void syncReminderAutostart(const ReminderAutostart &autostart, bool enabled);

// "quendrel-reminders.desktop" in the user's autostart folder, for the agent beside the
// application.
extern const Provider<ReminderAutostart> reminderAutostartProvider;

} // namespace tolva
