#pragma once

// What the application does around its window's first frames.

class QQmlApplicationEngine;
class QString;

namespace tolva {

class Boot;

// What the window's first frame (the splash, or the page colour before it) does not show is
// prepared after it, while the boot waits for the course database: the fonts, read on a pool
// thread (the boot waits for them at the mount if they are not in by then), and the compiled
// application, which the loader thread compiles meanwhile so that the mount finds it ready.
void prepareAfterFirstFrame(QQmlApplicationEngine &engine);

// Saves a picture of the first screen once the boot has mounted it (the application or the
// error screen), prints what it shows, then quits.
void saveFirstScreenAndQuit(QQmlApplicationEngine &engine, Boot &boot, const QString &path);

} // namespace tolva
