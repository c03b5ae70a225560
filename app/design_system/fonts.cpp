#include "design_system/fonts.h"

#include "core/log.h"

#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

namespace tolva {

namespace {

bool g_fontsDeferred = false;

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
    static bool done = false;
    if (done || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 0;
    done = true;
    // Only the application's own fonts: Roboto comes with the system (a package that the
    // application depends on), and asking the font database whether it knows a family would
    // list every family of the system on the way to the first frame.
    const int loaded = addFonts(QStringLiteral(":/assets/fonts"), {QStringLiteral("*.woff"), QStringLiteral("*.ttf")});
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

} // namespace tolva
