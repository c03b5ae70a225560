#pragma once

// Opens the audio backend module (media_backend.h): "libquendrel-media.so" in the executable's
// folder, once per run, at the first sound, recording or speech.

#include "features/audio/media_backend.h"

#include <QString>

namespace tolva {

// The module's backend, opened by the first call (from any thread; a call made while another
// thread opens it waits for it). Null when the module cannot be opened: the loader's reason is
// logged once, and the application goes on without audio (sounds fail with PlatformError,
// speech is not heard).
media::Backend *mediaBackend();
// Whether the module is open, without opening it.
bool mediaBackendOpened();
// The file mediaBackend() opens.
QString mediaModuleFile();
// For tests: open `file` instead. Has no effect once mediaBackend() was called.
void setMediaModuleFileForTests(QString file);

} // namespace tolva
