#include "design_system/fonts.h"

#include "core/log.h"

#include <QDir>
#include <QDirIterator>
#include <QFontDatabase>
#include <QGuiApplication>

namespace tolva {

namespace {

const char *const kRobotoDirs[] = {
    "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF",
    "/usr/share/fonts/truetype/roboto/hinted",
};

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
    int loaded = addFonts(QStringLiteral(":/assets/fonts"), {QStringLiteral("*.woff"), QStringLiteral("*.ttf")});
    // fontconfig usually knows Roboto already; loading the files makes sure of it.
    if (!QFontDatabase::families().contains(QStringLiteral("Roboto"))) {
        for (const char *dir : kRobotoDirs)
            loaded += addFonts(QString::fromLatin1(dir), {QStringLiteral("Roboto-*.ttf")});
    }
    return loaded;
}

} // namespace tolva
