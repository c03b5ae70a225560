/*
 * Maps screen names to QML component URLs by scanning the screens' resource directory once. The
 * key is the file's name without extensions. The value puts "qrc" before the resource path, giving
 * "qrc:/Tolva/Screens/...". A later file with the same name replaces an earlier one.
 */
#include "navigation/screen_registry.h"

#include <QDirIterator>
#include <QHash>

namespace tolva {

namespace {

// The screens' module's QML files by component name, read once from the resources.
const QHash<QString, QString> &screenFiles()
{
    static const QHash<QString, QString> files = [] {
        QHash<QString, QString> found;
        QDirIterator it(QStringLiteral(":/Tolva/Screens"), {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            found.insert(it.fileInfo().completeBaseName(), QStringLiteral("qrc") + path);
        }
        return found;
    }();
    return files;
}

} // namespace

QString screenComponentUrl(const QString &screen)
{
    return screenFiles().value(screen);
}

QString shownScreenLabel(const QString &screen)
{
    if (screen == QLatin1String("NotFound"))
        return QStringLiteral("not-found");
    return screenComponentUrl(screen).isEmpty() ? QStringLiteral("pending ") + screen : screen;
}

} // namespace tolva
