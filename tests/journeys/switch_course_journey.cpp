// A learner switches to another course and back: the other course is downloaded and becomes
// the current one, and coming back finds the first course's progress as it was. Then they
// change the interface language and back: the application speaks the other language, the
// course comes translated into it, and the progress stays.

#include "journeys/journey_app.h"
#include "features/onboarding/language_choice_keys.h"

#include "features/device_settings/global_param_store.h"
#include "support/qt_test_helpers.h"

#include <gtest/gtest.h>

using tolva::journey::JourneyApp;

TEST(SwitchCourseJourney, SwitchingCourseAndBackLosesNothing)
{
    JourneyApp app;
    app.publishCourse(QStringLiteral("es"), QStringLiteral("fr"),
                      {{QStringLiteral("hola"), QStringLiteral("bonjour")},
                       {QStringLiteral("gracias"), QStringLiteral("merci")},
                       {QStringLiteral("adiós"), QStringLiteral("au revoir")},
                       {QStringLiteral("por favor"), QStringLiteral("s'il te plaît")}});
    // The English course translated into Spanish, for an interface in Spanish.
    app.publishShippedCourseIn(QStringLiteral("es"), {{101001, QStringLiteral("hola")}});
    app.seedReturningLearner();
    // The English course holds the progress of earlier days.
    app.installWithoutWindow();
    const qint64 now = app.clock().nowMs();
    app.seedLearntCards(QStringLiteral("en"), 6, now - 2 * 86400000LL, now + 3 * 86400000LL);
    const QString progressSql = QStringLiteral("SELECT card_id, reponseNb, due, tState FROM card_stat ORDER BY card_id");
    const auto englishBefore = app.query(QStringLiteral("en"), progressSql);
    ASSERT_EQ(englishBefore.size(), 6u);

    app.start();
    ASSERT_TRUE(app.waitFor(QStringLiteral("learnedKpi")));
    EXPECT_TRUE(app.waitUntil([&] { return app.textOf(QStringLiteral("learnedKpi")).contains(QLatin1Char('6')); }))
        << qPrintable(app.textOf(QStringLiteral("learnedKpi")));

    // To Spanish, through the learning-language sheet of the home: downloaded, installed, and
    // the home now shows a course with nothing learnt yet.
    app.tap(QStringLiteral("targetLanguageButton"));
    app.tap(QStringLiteral("languagePill_es"));
    ASSERT_TRUE(app.waitGone(QStringLiteral("languageSheetPills"), 30000)) << qPrintable(app.describeScreen());
    ASSERT_TRUE(app.waitFor(QStringLiteral("nextStepHome")));
    EXPECT_TRUE(app.waitUntil([&] { return !app.textOf(QStringLiteral("learnedKpi")).contains(QLatin1Char('6')); }))
        << qPrintable(app.textOf(QStringLiteral("learnedKpi")));

    // And back to English: the six learnt cards are there again.
    app.tap(QStringLiteral("targetLanguageButton"));
    app.tap(QStringLiteral("languagePill_en"));
    ASSERT_TRUE(app.waitGone(QStringLiteral("languageSheetPills"), 30000)) << qPrintable(app.describeScreen());
    EXPECT_TRUE(app.waitUntil([&] { return app.textOf(QStringLiteral("learnedKpi")).contains(QLatin1Char('6')); }))
        << qPrintable(app.textOf(QStringLiteral("learnedKpi")));

    // The interface language, in the preferences of the More tab: Spanish, then French again.
    // Each time the tabs and the screen speak it, and the home still counts six learnt cards.
    auto textOfRow = [&](const QString &sql) {
        const auto rows = app.query(QStringLiteral("en"), sql);
        return rows.empty() || rows.front().isEmpty() ? QString() : rows.front().first().toString();
    };
    const QString translationOfHello = QStringLiteral("SELECT translation FROM card WHERE id = 101001");
    struct Interface {
        QString entry; // the drop-down's entry, as the learner reads it before the change
        QString shown; // what the drop-down reads after it
        QString settingsTitle, moreTab, homeTab, learntLabel, hello;
    };
    const Interface interfaces[] = {
        {QStringLiteral("Espagnol"), QStringLiteral("Español"), QStringLiteral("Ajustes"), QStringLiteral("Más"), QStringLiteral("Inicio"),
         QStringLiteral("Tarjetas aprendidas"), QStringLiteral("hola")},
        {QStringLiteral("Francés"), QStringLiteral("Français"), QStringLiteral("Réglages"), QStringLiteral("Plus"), QStringLiteral("Accueil"),
         QStringLiteral("Cartes apprises"), QStringLiteral("bonjour")},
    };
    for (const Interface &ui : interfaces) {
        SCOPED_TRACE(qPrintable(ui.entry));
        app.tap(QStringLiteral("tab_4"));
        ASSERT_TRUE(app.waitSettled(QStringLiteral("plusSettings")));
        app.tap(QStringLiteral("plusSettings"));
        app.chooseEntry(QStringLiteral("uiLanguageDropDown"), ui.entry);
        ASSERT_TRUE(app.waitUntil([&] { return app.textOf(QStringLiteral("settingsScreen")).contains(ui.settingsTitle); }, 30000))
            << qPrintable(app.textOf(QStringLiteral("settingsScreen")));
        ASSERT_TRUE(app.waitGone(QStringLiteral("languageSwitchOverlayCard"), 30000));
        EXPECT_EQ(app.textOf(QStringLiteral("uiLanguageDropDown")), ui.shown);
        // The course's translation followed the interface.
        EXPECT_EQ(textOfRow(translationOfHello), ui.hello);
        app.tap(QStringLiteral("appBarBack"));
        ASSERT_TRUE(app.waitFor(QStringLiteral("plusHubScreen")));
        EXPECT_EQ(app.textOf(QStringLiteral("tab_4")), ui.moreTab);
        EXPECT_EQ(app.textOf(QStringLiteral("tab_0")), ui.homeTab);
        app.tap(QStringLiteral("tab_0"));
        // Read in the new language: the home was drawn again after the change.
        const QString learnt = ui.learntLabel + QStringLiteral(" 6");
        EXPECT_TRUE(app.waitUntil([&] {
            const QString kpi = app.textOf(QStringLiteral("learnedKpi"));
            return kpi == learnt || kpi.startsWith(learnt + QLatin1Char(' '));
        })) << qPrintable(app.textOf(QStringLiteral("learnedKpi")));
    }
    app.stop();

    // Each course keeps its own database; nothing of the English progress changed, and the
    // Spanish course holds the downloaded cards.
    EXPECT_EQ(app.query(QStringLiteral("en"), progressSql), englishBefore);
    EXPECT_EQ(app.scalar(QStringLiteral("es"), QStringLiteral("SELECT COUNT(*) FROM card WHERE id BETWEEN 500001 AND 500004")), 4);
    EXPECT_EQ(app.scalar(QStringLiteral("es"), QStringLiteral("SELECT COUNT(*) FROM card_stat")), 0);

    // French again: the course's content, and the device's interface language for the next start.
    EXPECT_EQ(textOfRow(translationOfHello), QStringLiteral("bonjour"));
    EXPECT_EQ(textOfRow(QStringLiteral("SELECT value FROM local_param WHERE name = 'content_translation'")), QStringLiteral("fr"));
    const tolva::GlobalParamStore device(app.keychain());
    EXPECT_EQ(tolva::test::await(tolva::LanguageChoiceKeys(device).uiLanguage()), std::optional<QString>(QStringLiteral("fr")));
    EXPECT_EQ(tolva::test::await(tolva::LanguageChoiceKeys(device).uiForTarget(QStringLiteral("en"))), std::optional<QString>(QStringLiteral("fr")));
    // The downloaded course's cache and the databases are the learner's alone.
    const QStringList open = app.entriesOpenToOthers();
    EXPECT_TRUE(open.isEmpty()) << qPrintable(open.join(QLatin1Char('\n')));
}
