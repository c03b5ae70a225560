/*
 * Makes the application's C++ models, enums and shared objects known to QML under one module name
 * at version 1.0, in a single call that a static flag keeps from running twice. Screen models are
 * registered as creatable types, so each QML declaration builds its own instance. Objects that
 * other code hands out are registered as uncreatable, and enum holders as uncreatable meta
 * objects. Process-wide objects become singleton instances, either existing instance() objects or
 * new ones parented to the application object. The Boot singleton is made by a provider the first
 * time QML reads it, and the Messages singleton is kept on the current provider container as that
 * changes.
 */
#include "qml/register_types.h"

#include "core/boot_diagnostics.h"
#include "shell/boot.h"
#include "features/user_cards/user_card_form_model.h"
#include "features/crisp_support/support_chat_model.h"
#include "features/exploration/card_detail_screen_model.h"
#include "features/exploration/explore_screen_models.h"
#include "features/exploration/in_app_browser_model.h"

#include "features/web_platforms/authenticated_web_view.h"
#include "features/about/about_screen_model.h"
#include "features/about/admin_settings_model.h"

#include "features/dialogs/dialog_screen_models.h"
#include "features/hands_free/hands_free_screen_model.h"
#include "features/images/card_image.h"
#include "features/exploration/lesson_content_model.h"
#include "features/help/help_sheet.h"
#include "features/certificate/certificate_screen_model.h"
#include "features/game_center/game_center_screen_model.h"
#include "features/settings/plus_hub_model.h"
#include "features/settings/settings_screen_model.h"

#include "features/home/home_screen_model.h"
#include "features/home/next_step_home_model.h"
#include "features/progress/bonus_screen_model.h"
#include "features/progress/progress_screen_model.h"
#include "features/progress/stat_screens_model.h"
#include "features/learning_data/card_transcript_model.h"
#include "features/learning/learning_stack_model.h"
#include "features/learning/learning_steps_model.h"
#include "features/learning/flashcard_body_model.h"
#include "features/learning/learn_session_model.h"
#include "features/learning/listen_repeat_model.h"
#include "features/learning/session_end_model.h"
#include "features/learning/writing_body_model.h"
#include "features/learning/writing_exercise_model.h"
#include "features/localization/current_languages_model.h"
#include "features/notifications/foreground_push_model.h"
#include "features/languages/language_sheet_model.h"
#include "features/onboarding/objective_choice.h"
#include "features/onboarding/onboarding_screen_model.h"

#include "features/account/account_screen_model.h"
#include "features/account/sign_in_sheets.h"
#include "features/privacy/privacy_screen_model.h"
#include "core/navigation/navigation_intent.h"
#include "core/widgets/keep_screen_awake.h"
#include "qml/desktop_back_keys.h"
#include "navigation/screen_load_watch.h"
#include "shell/tolva_app_model.h"
#include "shell/window_placement.h"
#include "core/widgets/tolva_async_view.h"
#include "core/widgets/tracked_error_view_model.h"
#include "design_system/coach_mark.h"
#include "design_system/tolva_button_variant.h"
#include "design_system/tolva_haptics.h"
#include "design_system/tolva_icons.h"
#include "design_system/tolva_keyboard.h"
#include "design_system/tolva_markup.h"
#include "design_system/tolva_modal.h"
#include "design_system/tolva_theme.h"
#include "l10n/messages.h"
#include "navigation/nav_shell_model.h"
#include "navigation/router_model.h"

#include "design_system/shadow_box_painter.h"
#include "qml/text_input_accessible.h"
#include "design_system/web_engine_setup.h"

#include <QCoreApplication>

#include <QQmlEngine>

namespace tolva {

void registerQmlTypes()
{
    static bool done = false;
    // std::exchange stores true and returns the previous value. The first call gets false and goes
    // on; every later call gets true and returns. This way the singletons made with new below are
    // built once, and no name is registered a second time.
    if (std::exchange(done, true))
        return;
    // The text-input factory goes in before any type is registered; the item-state factory is not
    // installed by this function.
    installTextInputAccessibility();
    // Every registration below uses this module name with version 1.0, so QML reaches all of them
    // through one import.
    const char *uri = "Tolva.Models";
    qmlRegisterType<CurrentLanguagesModel>(uri, 1, 0, "CurrentLanguagesModel");
    // The window on a desktop: its size and place, Escape and the mouse's back button.
    qmlRegisterType<WindowPlacement>(uri, 1, 0, "WindowPlacement");
    // Once its window property is set from QML, it filters that window's events. Escape, the back
    // key and the mouse's back button go to the popup in front, or else to the back control in
    // front.
    qmlRegisterType<DesktopBackKeys>(uri, 1, 0, "DesktopBackKeys");
    qmlRegisterType<ScreenLoadWatch>(uri, 1, 0, "ScreenLoadWatch");
    // Language sheets and the switch overlay.
    qmlRegisterType<LanguageSheetModel>(uri, 1, 0, "LanguageSheetModel");
    qmlRegisterType<LanguageSwitchOverlayModel>(uri, 1, 0, "LanguageSwitchOverlayModel");
    // The first-run wizard and the objective choice page.
    qmlRegisterType<OnboardingScreenModel>(uri, 1, 0, "OnboardingScreenModel");
    qmlRegisterType<ObjectiveChoiceModel>(uri, 1, 0, "ObjectiveChoiceModel");

    // Account screens, the sheets of a sign-in and the consent screen.
    qmlRegisterType<AccountScreenModel>(uri, 1, 0, "AccountScreenModel");
    qmlRegisterType<AppleSignInAvailability>(uri, 1, 0, "AppleSignInAvailability");
    qmlRegisterType<PasswordResetDialogModel>(uri, 1, 0, "PasswordResetDialogModel");
    qmlRegisterType<SyncProgressModel>(uri, 1, 0, "SyncProgressModel");
    qmlRegisterType<SignInSheetHostModel>(uri, 1, 0, "SignInSheetHostModel");
    qmlRegisterType<PrivacyScreenModel>(uri, 1, 0, "PrivacyScreenModel");
    qmlRegisterType<TrackedErrorViewModel>(uri, 1, 0, "TrackedErrorViewModel");
    qmlRegisterType<CardImageModel>(uri, 1, 0, "CardImageModel");
    // Lesson and help pages.
    qmlRegisterType<LessonContentModel>(uri, 1, 0, "LessonContentModel");
    qmlRegisterType<ExploreScreenModel>(uri, 1, 0, "ExploreScreenModel");
    qmlRegisterType<CategoryScreenModel>(uri, 1, 0, "CategoryScreenModel");
    qmlRegisterType<SearchScreenModel>(uri, 1, 0, "SearchScreenModel");
    qmlRegisterType<CardDetailScreenModel>(uri, 1, 0, "CardDetailScreenModel");
    // QML may use lists that a screen model hands out but cannot declare one; trying gives an
    // error with this message.
    qmlRegisterUncreatableType<ExploreCardListModel>(uri, 1, 0, "ExploreCardListModel", QStringLiteral("made by its screen"));
    qmlRegisterType<InAppBrowserModel>(uri, 1, 0, "InAppBrowserModel");
    qmlRegisterType<HelpPageHostModel>(uri, 1, 0, "HelpPageHostModel");
    // Learning cards: transcript switch and the writing exercise.
    qmlRegisterType<CardTranscriptModel>(uri, 1, 0, "CardTranscriptModel");
    qmlRegisterType<WritingExerciseModel>(uri, 1, 0, "WritingExerciseModel");
    qmlRegisterType<WritingBodyModel>(uri, 1, 0, "WritingBodyModel");
    qmlRegisterType<ListenRepeatModel>(uri, 1, 0, "ListenRepeatModel");
    // The learning stack and the learning path.
    qmlRegisterType<LearningStackModel>(uri, 1, 0, "LearningStackModel");
    qmlRegisterType<LearningStepsModel>(uri, 1, 0, "LearningStepsModel");
    // The learn page, its flashcard and its end view.
    qmlRegisterType<LearnSessionModel>(uri, 1, 0, "LearnSessionModel");
    qmlRegisterType<FlashcardBodyModel>(uri, 1, 0, "FlashcardBodyModel");
    qmlRegisterType<SessionEndModel>(uri, 1, 0, "SessionEndModel");

    // Dialogues and the hands-free mode.
    qmlRegisterType<DialogListModel>(uri, 1, 0, "DialogListModel");
    qmlRegisterType<DialogStepsModel>(uri, 1, 0, "DialogStepsModel");
    qmlRegisterType<DialogScreenModel>(uri, 1, 0, "DialogScreenModel");
    qmlRegisterType<HandsFreeScreenModel>(uri, 1, 0, "HandsFreeScreenModel");

    // Home and progress.
    qmlRegisterType<HomeScreenModel>(uri, 1, 0, "HomeScreenModel");
    qmlRegisterType<NextStepHomeModel>(uri, 1, 0, "NextStepHomeModel");
    qmlRegisterType<ProgressScreenModel>(uri, 1, 0, "ProgressScreenModel");
    qmlRegisterType<StatDetailScreenModel>(uri, 1, 0, "StatDetailScreenModel");
    qmlRegisterType<StatGraphScreenModel>(uri, 1, 0, "StatGraphScreenModel");
    qmlRegisterType<BonusScreenModel>(uri, 1, 0, "BonusScreenModel");
    qmlRegisterType<BonusDetailScreenModel>(uri, 1, 0, "BonusDetailScreenModel");
    qmlRegisterType<UserCardFormModel>(uri, 1, 0, "UserCardFormModel");

    // More hub, preferences, certificate and the game service's page.
    qmlRegisterType<PlusHubModel>(uri, 1, 0, "PlusHubModel");
    qmlRegisterType<SettingsScreenModel>(uri, 1, 0, "SettingsScreenModel");
    qmlRegisterType<CertificateScreenModel>(uri, 1, 0, "CertificateScreenModel");
    qmlRegisterType<GameCenterScreenModel>(uri, 1, 0, "GameCenterScreenModel");
    // Root, router and tab shell.
    qmlRegisterType<TolvaAppModel>(uri, 1, 0, "TolvaAppModel");
    qmlRegisterType<RouterModel>(uri, 1, 0, "RouterModel");
    qmlRegisterType<NavigationIntent>(uri, 1, 0, "NavigationIntent");
    qmlRegisterType<NavShellModel>(uri, 1, 0, "NavShellModel");
    qmlRegisterType<KeepScreenAwake>(uri, 1, 0, "KeepScreenAwake");
    qmlRegisterType<SupportChatModel>(uri, 1, 0, "SupportChatModel");
    qmlRegisterType<AuthenticatedWebViewModel>(uri, 1, 0, "AuthenticatedWebViewModel");
    qmlRegisterType<AboutScreenModel>(uri, 1, 0, "AboutScreenModel");
    qmlRegisterType<AdminSettingsModel>(uri, 1, 0, "AdminSettingsModel");

    qmlRegisterType<ForegroundPushModel>(uri, 1, 0, "ForegroundPushModel");
    // Exposes only the enum values, read in QML as TolvaAsyncViewState.Name; no instance can be
    // made.
    qmlRegisterUncreatableMetaObject(TolvaAsyncViewState::staticMetaObject, uri, 1, 0, "TolvaAsyncViewState",
                                     QStringLiteral("enum"));
    // A singleton instance registers an object that already exists. Every import gets that same
    // object, and the engine does not take ownership of it.
    qmlRegisterSingletonInstance(uri, 1, 0, "BootDiagnostics", &BootDiagnostics::instance());
    // The start-up made by main(); tools that render screens alone get an idle one.
    qmlRegisterSingletonType<BootState>(uri, 1, 0, "Boot", [](QQmlEngine *, QJSEngine *) -> QObject * {
        // Tools that never ran main() have no Boot yet. One is made here with the application's
        // services, parented to the application object so that it ends with it.
        if (!Boot::instance())
            new Boot(BootServices::application(), QCoreApplication::instance());
        // Objects returned by a singleton provider are owned by the engine by default. Marking
        // this one C++-owned keeps the engine from deleting the shared BootState when the engine
        // ends.
        QQmlEngine::setObjectOwnership(&BootState::instance(), QQmlEngine::CppOwnership);
        return &BootState::instance();
    });

    // The message tables follow the interface language of the mounted container.
    auto *messages = new Messages(QCoreApplication::instance(), ProviderScope::current());
    // On each change of the provider container, the same Messages object is moved to the new
    // container. QML's binding to the singleton therefore never needs replacing.
    ProviderScope::follow([messages](ProviderContainer *c) { messages->setContainer(c); });
    // Registered after the follow callback is set, so QML only ever sees an object that already
    // tracks the container.
    qmlRegisterSingletonInstance(uri, 1, 0, "Messages", messages);

    // Design kit: theme, haptics, icons, card-text markup, the keyboard's use, coach marks.
    qmlRegisterSingletonInstance(uri, 1, 0, "TolvaTheme", &TolvaThemeState::instance());
    qmlRegisterSingletonInstance(uri, 1, 0, "TolvaHaptics", &TolvaHaptics::instance());
    // Made with new and parented to the application object, which deletes it at exit; registering
    // it does not hand it to the engine.
    qmlRegisterSingletonInstance(uri, 1, 0, "TolvaIcons", new TolvaIcons(qApp));
    qmlRegisterSingletonInstance(uri, 1, 0, "TolvaMarkup", new TolvaMarkup(qApp));
    qmlRegisterSingletonInstance(uri, 1, 0, "TolvaKeyboard", &TolvaKeyboard::instance());
    qmlRegisterSingletonInstance(uri, 1, 0, "TolvaModal", new TolvaModal(qApp));
    qmlRegisterSingletonInstance(uri, 1, 0, "CoachMark", new CoachMark(qApp));
    // Unlike its neighbours, this is a creatable item type: each shadow declared in QML gets its
    // own painter.
    qmlRegisterType<ShadowBoxPainter>(uri, 1, 0, "ShadowBoxPainter");
    qmlRegisterSingletonInstance(uri, 1, 0, "WebEngineGate", new WebEngineGate(qApp));
    // QML receives controllers from another object and cannot declare one; trying fails with this
    // message.
    qmlRegisterUncreatableType<CoachMarkController>(uri, 1, 0, "CoachMarkController",
                                                    QStringLiteral("made by CoachMark.show"));
    // Like the button variant below, only enums are exposed here, read as CoachMarkEnums.Name.
    qmlRegisterUncreatableMetaObject(CoachMarkEnums::staticMetaObject, uri, 1, 0, "CoachMarkEnums",
                                     QStringLiteral("enums"));
    qmlRegisterUncreatableMetaObject(TolvaButtonVariant::staticMetaObject, uri, 1, 0, "TolvaButtonVariant",
                                     QStringLiteral("enum"));
}

} // namespace tolva
