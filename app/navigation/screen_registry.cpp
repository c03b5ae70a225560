#include "navigation/screen_registry.h"

#include <utility>

namespace tolva {

QUrl screenComponentUrl(const QString &screen)
{
    static const std::pair<const char *, const char *> screens[] = {
        {"LearningStackScreen", "qrc:/Tolva/features/learning/LearningStackScreen.qml"},
        {"LearningStepsScreen", "qrc:/Tolva/features/learning/LearningStepsScreen.qml"},
        {"DialogListScreen", "qrc:/Tolva/features/dialogs/DialogListScreen.qml"},
        {"DialogStepsScreen", "qrc:/Tolva/features/dialogs/DialogStepsScreen.qml"},
        {"DialogScreen", "qrc:/Tolva/features/dialogs/DialogScreen.qml"},
        {"HandsFreeScreen", "qrc:/Tolva/features/hands_free/HandsFreeScreen.qml"},
    };
    for (const auto &[name, url] : screens) {
        if (screen == QLatin1String(name))
            return QUrl(QString::fromLatin1(url));
    }
    return {};
}

} // namespace tolva
