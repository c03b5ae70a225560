#pragma once

// The reminder agent's autostart entry in the user's autostart folder: written while
// reminders are on and the learner turned them on with this device (from the template shipped
// with the application, with the agent's full path), removed otherwise.

#include "core/state/provider_container.h"

#include <QString>

#include <optional>

namespace tolva {

struct ReminderAutostart {
    QString entryFile;
    // Empty: no agent beside the application, and no entry.
    QString agentProgram;
    // The learner's last answer on this device, "yes" or "no" (the onboarding's question or the
    // settings' switch); absent when never asked here (a file of earlier versions held only yes).
    // The account's switch, which synchronisation brings from other devices, and its default
    // (on) do not stand for it. Empty: no answer is kept.
    QString consentFile;
};

// The entry's text for `agentProgram`; none when the path cannot be written in an entry.
std::optional<QString> reminderAutostartEntry(const QString &agentProgram);
// Writes the entry (only when its text changed) while `enabled` and the learner said yes on
// this device; removes it otherwise.
void syncReminderAutostart(const ReminderAutostart &autostart, bool enabled);
bool reminderConsentGiven(const ReminderAutostart &autostart);
// The learner's last answer on this device; none when it was never asked here.
std::optional<bool> reminderAnswer(const ReminderAutostart &autostart);
// Whether reminders are on for this device: its own answer, else the account's switch.
bool remindersOnForThisDevice(const ReminderAutostart &autostart, bool accountSwitch);
// Keeps the learner's answer on this device.
void recordReminderConsent(const ReminderAutostart &autostart, bool yes);

// "quendrel-reminders.desktop" in the user's autostart folder, for the agent beside the
// application; the answer beside the pending reminders.
extern const Provider<ReminderAutostart> reminderAutostartProvider;

} // namespace tolva
