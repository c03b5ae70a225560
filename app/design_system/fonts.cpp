#include "design_system/fonts.h"

#include "core/log.h"

#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>
#include <QFuture>
#include <QGuiApplication>
#include <QSignalBlocker>
#include <QtConcurrent/QtConcurrentRun>

namespace tolva {

namespace {

bool g_fontsDeferred = false;
bool g_fontsLoaded = false;
QFuture<void> g_preparing;

int addFonts(const QString &dir, const QStringList &patterns)
{
    int loaded = 0;
    QDirIterator it(dir, patterns, QDir::Files);
    while (it.hasNext()) {
        const QString file = it.next();
        if (QFontDatabase::addApplicationFont(file) >= 0)
            ++loaded;
        else
            logWarn(QStringLiteral("global"), QStringLiteral("Police non chargée : ") + file);
    }
    return loaded;
}

} // namespace

int loadFonts()
{
    if (g_fontsLoaded || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 0;
    g_fontsLoaded = true;
    g_preparing.waitForFinished();
    // Only the application's own fonts: Roboto comes with the system (a package that the
    // application depends on), and asking the font database whether it knows a family would
    // list every family of the system on the way to the first frame (prepareFontsInBackground()
    // lists them on a pool thread).
    // No text is made before the fonts when they were deferred: a font-database notice would
    // only make the window lay out again, at its next frame, every text made by then (the
    // screens that the boot mounts right after this call).
    const QSignalBlocker quiet(g_fontsDeferred ? qGuiApp : nullptr);
    const int loaded = addFonts(QStringLiteral(":/assets/fonts"), {QStringLiteral("*.ttf")});
    // Text that names no family (notices, badges, the controls) is in the kit's body family,
    // not the system's default face, which would also be one more font read at every start.
    QFont font = QGuiApplication::font();
    font.setFamilies({QStringLiteral("Roboto")});
    QGuiApplication::setFont(font);
    return loaded;
}

void deferFontLoading()
{
    g_fontsDeferred = true;
}

void loadFontsUnlessDeferred()
{
    if (!g_fontsDeferred)
        loadFonts();
}

void prepareFontsInBackground()
{
    if (g_fontsLoaded || g_preparing.isValid() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    // What the first font file would otherwise do on the window's thread: read the system's font
    // configuration and list its fonts (the database is shared between threads). The files are
    // added on the window's thread, where the font-database notice is sent.
    g_preparing = QtConcurrent::run([] { QFontDatabase::families(); });
    g_preparing.then(qGuiApp, [] { loadFonts(); });
}

} // namespace tolva
