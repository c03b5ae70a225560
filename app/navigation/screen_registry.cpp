#include "navigation/screen_registry.h"

#include <utility>

namespace tolva {

namespace {
// One line per built screen.
const std::pair<const char *, const char *> kBuiltScreens[] = {
    {"LearnSessionScreen", "qrc:/Tolva/Screens/features/learning/LearnSessionScreen.qml"},
    {"LearningStackScreen", "qrc:/Tolva/Screens/features/learning/LearningStackScreen.qml"},
    {"LearningStepsScreen", "qrc:/Tolva/Screens/features/learning/LearningStepsScreen.qml"},
    {"DialogListScreen", "qrc:/Tolva/Screens/features/dialogs/DialogListScreen.qml"},
    {"DialogStepsScreen", "qrc:/Tolva/Screens/features/dialogs/DialogStepsScreen.qml"},
    {"DialogScreen", "qrc:/Tolva/Screens/features/dialogs/DialogScreen.qml"},
    {"HandsFreeScreen", "qrc:/Tolva/Screens/features/hands_free/HandsFreeScreen.qml"},
    {"HomeScreen", "qrc:/Tolva/Screens/features/home/HomeScreen.qml"},
    {"ProgressScreen", "qrc:/Tolva/Learning/features/progress/ProgressScreen.qml"},
    {"StatDetailScreen", "qrc:/Tolva/Learning/features/progress/StatDetailScreen.qml"},
    {"StatGraphScreen", "qrc:/Tolva/Learning/features/progress/StatGraphScreen.qml"},
    {"BonusScreen", "qrc:/Tolva/Learning/features/progress/BonusScreen.qml"},
    {"BonusDetailScreen", "qrc:/Tolva/Learning/features/progress/BonusDetailScreen.qml"},
    {"OnboardingScreen", "qrc:/Tolva/Screens/features/onboarding/OnboardingScreen.qml"},
    {"ObjectiveChoiceScreen", "qrc:/Tolva/Screens/features/onboarding/ObjectiveChoiceScreen.qml"},
    {"ExploreScreen", "qrc:/Tolva/Learning/features/exploration/ExploreScreen.qml"},
    {"CategoryScreen", "qrc:/Tolva/Learning/features/exploration/CategoryScreen.qml"},
    {"SearchScreen", "qrc:/Tolva/Learning/features/exploration/SearchScreen.qml"},
    {"CardDetailScreen", "qrc:/Tolva/Learning/features/exploration/CardDetailScreen.qml"},
    {"UserCardFormScreen", "qrc:/Tolva/Screens/features/user_cards/UserCardFormScreen.qml"},
    {"AccountScreen", "qrc:/Tolva/Screens/features/account/AccountScreen.qml"},
    {"PrivacyScreen", "qrc:/Tolva/Learning/features/privacy/PrivacyScreen.qml"},
    {"PlusHubScreen", "qrc:/Tolva/Screens/features/settings/PlusHubScreen.qml"},
    {"SettingsScreen", "qrc:/Tolva/Screens/features/settings/SettingsScreen.qml"},
    {"CertificateScreen", "qrc:/Tolva/Screens/features/certificate/CertificateScreen.qml"},
    {"GameCenterScreen", "qrc:/Tolva/Learning/features/game_center/GameCenterScreen.qml"},
    {"TolvachatScreen", "qrc:/Tolva/Learning/features/web_platforms/TolvachatScreen.qml"},
    {"AcademyPageScreen", "qrc:/Tolva/Learning/features/web_platforms/AcademyPageScreen.qml"},
    {"AboutScreen", "qrc:/Tolva/Screens/features/about/AboutScreen.qml"},
    {"AdminSettingsScreen", "qrc:/Tolva/Screens/features/about/AdminSettingsScreen.qml"},
};
} // namespace

QString screenComponentUrl(const QString &screen)
{
    for (const auto &[name, url] : kBuiltScreens) {
        if (screen == QLatin1String(name))
            return QString::fromLatin1(url);
    }
    return QString();
}

QString shownScreenLabel(const QString &screen)
{
    if (screen == QLatin1String("NotFound"))
        return QStringLiteral("not-found");
    return screenComponentUrl(screen).isEmpty() ? QStringLiteral("pending ") + screen : screen;
}

} // namespace tolva
