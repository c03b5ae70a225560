#include "navigation/screen_registry.h"

#include <utility>

namespace tolva {

namespace {
// One line per built screen.
const std::pair<const char *, const char *> kBuiltScreens[] = {
    {"LearnSessionScreen", "qrc:/Tolva/features/learning/LearnSessionScreen.qml"},
    {"LearningStackScreen", "qrc:/Tolva/features/learning/LearningStackScreen.qml"},
    {"LearningStepsScreen", "qrc:/Tolva/features/learning/LearningStepsScreen.qml"},
    {"DialogListScreen", "qrc:/Tolva/features/dialogs/DialogListScreen.qml"},
    {"DialogStepsScreen", "qrc:/Tolva/features/dialogs/DialogStepsScreen.qml"},
    {"DialogScreen", "qrc:/Tolva/features/dialogs/DialogScreen.qml"},
    {"HandsFreeScreen", "qrc:/Tolva/features/hands_free/HandsFreeScreen.qml"},
    {"HomeScreen", "qrc:/Tolva/features/home/HomeScreen.qml"},
    {"ProgressScreen", "qrc:/Tolva/features/progress/ProgressScreen.qml"},
    {"StatDetailScreen", "qrc:/Tolva/features/progress/StatDetailScreen.qml"},
    {"StatGraphScreen", "qrc:/Tolva/features/progress/StatGraphScreen.qml"},
    {"BonusScreen", "qrc:/Tolva/features/progress/BonusScreen.qml"},
    {"BonusDetailScreen", "qrc:/Tolva/features/progress/BonusDetailScreen.qml"},
    {"OnboardingScreen", "qrc:/Tolva/features/onboarding/OnboardingScreen.qml"},
    {"ObjectiveChoiceScreen", "qrc:/Tolva/features/onboarding/ObjectiveChoiceScreen.qml"},
    {"ExploreScreen", "qrc:/Tolva/features/exploration/ExploreScreen.qml"},
    {"CategoryScreen", "qrc:/Tolva/features/exploration/CategoryScreen.qml"},
    {"SearchScreen", "qrc:/Tolva/features/exploration/SearchScreen.qml"},
    {"CardDetailScreen", "qrc:/Tolva/features/exploration/CardDetailScreen.qml"},
    {"UserCardFormScreen", "qrc:/Tolva/features/user_cards/UserCardFormScreen.qml"},
    {"AccountScreen", "qrc:/Tolva/features/account/AccountScreen.qml"},
    {"PrivacyScreen", "qrc:/Tolva/features/privacy/PrivacyScreen.qml"},
    {"PlusHubScreen", "qrc:/Tolva/features/settings/PlusHubScreen.qml"},
    {"SettingsScreen", "qrc:/Tolva/features/settings/SettingsScreen.qml"},
    {"CertificateScreen", "qrc:/Tolva/features/certificate/CertificateScreen.qml"},
    {"GameCenterScreen", "qrc:/Tolva/features/game_center/GameCenterScreen.qml"},
    {"TolvachatScreen", "qrc:/Tolva/features/web_platforms/TolvachatScreen.qml"},
    {"AcademyPageScreen", "qrc:/Tolva/features/web_platforms/AcademyPageScreen.qml"},
    {"AboutScreen", "qrc:/Tolva/features/about/AboutScreen.qml"},
    {"AdminSettingsScreen", "qrc:/Tolva/features/about/AdminSettingsScreen.qml"},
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
