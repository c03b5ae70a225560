#include "navigation/screen_registry.h"

#include <utility>

namespace tolva {

QUrl screenComponentUrl(const QString &screen)
{
    static const std::pair<const char *, const char *> screens[] = {
        {"LearningStackScreen", "qrc:/Tolva/features/learning/LearningStackScreen.qml"},
        {"LearningStepsScreen", "qrc:/Tolva/features/learning/LearningStepsScreen.qml"},
        {"HomeScreen", "qrc:/Tolva/features/home/HomeScreen.qml"},
        {"ProgressScreen", "qrc:/Tolva/features/progress/ProgressScreen.qml"},
        {"StatDetailScreen", "qrc:/Tolva/features/progress/StatDetailScreen.qml"},
        {"StatGraphScreen", "qrc:/Tolva/features/progress/StatGraphScreen.qml"},
        {"BonusScreen", "qrc:/Tolva/features/progress/BonusScreen.qml"},
        {"BonusDetailScreen", "qrc:/Tolva/features/progress/BonusDetailScreen.qml"},
    };
    for (const auto &[name, url] : screens) {
        if (screen == QLatin1String(name))
            return QUrl(QString::fromLatin1(url));
    }
    return {};
}

} // namespace tolva
