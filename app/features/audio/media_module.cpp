#include "features/audio/media_module.h"

#include "core/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <atomic>
#include <cfenv>
#include <mutex>

#include <dlfcn.h>

namespace tolva {

namespace {

QString &fileForTests()
{
    static QString file;
    return file;
}

std::once_flag opening;
std::atomic<media::Backend *> opened{nullptr};

// The logs are the UI thread's.
void logOnUiThread(QString message)
{
    auto log = [message] { logWarn(QStringLiteral("audio"), message); };
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        log();
    else
        QMetaObject::invokeMethod(app, log, Qt::QueuedConnection);
}

media::Backend *open()
{
    const QString file = mediaModuleFile();
    // A library built with -ffast-math (SoundTouch, as Debian builds it) sets the thread that
    // loads it to flush denormal numbers to zero: this thread's arithmetic stays as it was.
    fenv_t arithmetic;
    fegetenv(&arithmetic);
    // Local symbols: the module's libraries resolve nothing against the application.
    void *handle = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    fesetenv(&arithmetic);
    QString reason;
    media::Backend *backend = nullptr;
    if (!handle) {
        reason = QString::fromLocal8Bit(dlerror());
    } else if (auto entry = reinterpret_cast<media::Entry>(dlsym(handle, media::kEntryName)); !entry) {
        reason = QString::fromLocal8Bit(dlerror());
    } else if (backend = entry(media::kInterfaceVersion); !backend) {
        reason = QStringLiteral("%1: autre version de l'interface").arg(file);
    }
    // Never closed: the backend and what it made live until the process ends.
    if (!backend)
        logOnUiThread(QStringLiteral("Module audio non chargé, l'application reste sans son : ") + reason);
    return backend;
}

} // namespace

media::Backend *mediaBackend()
{
    std::call_once(opening, [] { opened = open(); });
    return opened;
}

bool mediaBackendOpened()
{
    return opened != nullptr;
}

QString mediaModuleFile()
{
    if (!fileForTests().isEmpty())
        return fileForTests();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libquendrel-media.so"));
}

void setMediaModuleFileForTests(QString file)
{
    fileForTests() = std::move(file);
}

} // namespace tolva
