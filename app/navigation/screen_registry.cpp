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
    {"ProgressScreen", "qrc:/Tolva/Screens/features/progress_screens/ProgressScreen.qml"},
    {"StatDetailScreen", "qrc:/Tolva/Screens/features/progress_screens/StatDetailScreen.qml"},
    {"StatGraphScreen", "qrc:/Tolva/Screens/features/progress_screens/StatGraphScreen.qml"},
    {"BonusScreen", "qrc:/Tolva/Screens/features/progress_screens/BonusScreen.qml"},
    {"BonusDetailScreen", "qrc:/Tolva/Screens/features/progress_screens/BonusDetailScreen.qml"},
    {"OnboardingScreen", "qrc:/Tolva/Screens/features/onboarding/OnboardingScreen.qml"},
    {"ObjectiveChoiceScreen", "qrc:/Tolva/Screens/features/onboarding/ObjectiveChoiceScreen.qml"},
    {"ExploreScreen", "qrc:/Tolva/Screens/features/exploration_screens/ExploreScreen.qml"},
    {"CategoryScreen", "qrc:/Tolva/Screens/features/exploration_screens/CategoryScreen.qml"},
    {"SearchScreen", "qrc:/Tolva/Screens/features/exploration_screens/SearchScreen.qml"},
    {"CardDetailScreen", "qrc:/Tolva/Screens/features/exploration_screens/CardDetailScreen.qml"},
    {"UserCardFormScreen", "qrc:/Tolva/Screens/features/user_cards/UserCardFormScreen.qml"},
    {"AccountScreen", "qrc:/Tolva/Screens/features/account/AccountScreen.qml"},
    {"PrivacyScreen", "qrc:/Tolva/Screens/features/privacy_screens/PrivacyScreen.qml"},
    {"PlusHubScreen", "qrc:/Tolva/Screens/features/settings/PlusHubScreen.qml"},
    {"SettingsScreen", "qrc:/Tolva/Screens/features/settings/SettingsScreen.qml"},
    {"CertificateScreen", "qrc:/Tolva/Screens/features/certificate/CertificateScreen.qml"},
    {"GameCenterScreen", "qrc:/Tolva/Screens/features/game_center_screens/GameCenterScreen.qml"},
    {"TolvachatScreen", "qrc:/Tolva/Screens/features/web_platforms_screens/TolvachatScreen.qml"},
    {"AcademyPageScreen", "qrc:/Tolva/Screens/features/web_platforms_screens/AcademyPageScreen.qml"},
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
