#pragma once

// What a start asks besides starting: a click on a reminder that the agent showed, a share
// program's hand-off URL; given on the command line, or later by a second start through the
// single instance's socket.

#include <QStringList>

class QQmlApplicationEngine;

namespace tolva {

class Boot;
class SingleInstance;

// True when another running instance took `urls` (this start then ends); otherwise this
// process listens for later starts. A screenshot run (`alone`) stays on its own.
bool handToRunningInstance(SingleInstance &instance, const QStringList &urls, bool alone);

// Opens the reminder links among `urls` once the application runs, and follows what later
// starts hand over: reminder links, hand-off URLs; the window comes to the front.
void followLaunchRequests(QQmlApplicationEngine &engine, Boot &boot, SingleInstance &instance, const QStringList &urls);

} // namespace tolva
