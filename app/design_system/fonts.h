#pragma once

namespace tolva {

// Makes the application's own family available: Mulish from its resources (Roboto, the
// other family of the themes, is the system's, from fonts-roboto). Call once after the QGuiApplication exists;
// later calls do nothing. Also makes Roboto, the body family, the application's default font. Returns the number of font files loaded by this call.
// After prepareFontsInBackground(), it first waits for that work if it has not finished.
int loadFonts();

// For a program whose first frame shows no text (the application's splash): from now on the
// theme does not load the fonts when QML first uses it, and the program calls loadFonts() or
// prepareFontsInBackground() itself once that frame is shown (reading the system's font
// configuration and the shipped files takes longer than the whole frame).
void deferFontLoading();
// What the theme calls when QML first uses it: loadFonts(), unless deferred.
void loadFontsUnlessDeferred();

// Reads the system's font configuration on a pool thread, then calls loadFonts() on this (the
// window's) thread, unless something called it first.
void prepareFontsInBackground();

} // namespace tolva
