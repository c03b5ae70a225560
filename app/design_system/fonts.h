#pragma once

namespace tolva {

// Makes the application's own family available: Mulish from its resources (Roboto, the
// other family of the themes, is the system's, from fonts-roboto). Call once after the QGuiApplication exists;
// later calls do nothing. Also makes Roboto, the body family, the application's default font. Returns the number of font files loaded by this call.
int loadFonts();

} // namespace tolva
