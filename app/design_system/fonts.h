#pragma once

namespace tolva {

// Makes the two families of the themes available: Mulish from the application's resources,
// Roboto from the system's fonts-roboto files. Call once after the QGuiApplication exists;
// later calls do nothing. Returns the number of font files loaded by this call.
int loadFonts();

} // namespace tolva
