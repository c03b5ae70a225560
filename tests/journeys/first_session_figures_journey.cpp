// A new learner's first session, fourteen hours after the application was installed: the
// learning path from the home card with the writing step typed on the keyboard (letters,
// Backspace, Enter), then the session's end view, the home and the progress tab, each figure
// read against the course database.

#include "journeys/journey_app.h"

#include "core/state/provider_container.h"
#include "features/progress/human_duration.h"
#include "l10n/app_localizations_provider.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using tolva::journey::JourneyApp;

namespace {

// The writing card shown: its model, and the blanks' expected texts in order.
QObject *writingModel(JourneyApp &app)
{
    QQuickItem *body = app.find(QStringLiteral("writingBody"));
    return body ? body->property("model").value<QObject *>() : nullptr;
}

QStringList expectedBlanks(QObject *writing)
{
    auto *exercise = writing->property("exercise").value<QObject *>();
    auto *cells = exercise ? exercise->property("cells").value<QAbstractListModel *>() : nullptr;
    QStringList out;
    if (!cells)
        return out;
    const auto roles = cells->roleNames();
    const int isBlank = roles.key("isBlank");
    const int expected = roles.key("expected");
    for (int row = 0; row < cells->rowCount(); ++row) {
        const QModelIndex index = cells->index(row);
        if (cells->data(index, isBlank).toBool())
            out << cells->data(index, expected).toString();
    }
    return out;
}

int blanksRemaining(QObject *writing)
{
    return writing->property("exercise").value<QObject *>()->property("blanksRemaining").toInt();
}

// A key of the physical keyboard carrying `text` (a letter, a word's character).
void pressText(JourneyApp &app, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, text);
    QCoreApplication::sendEvent(app.window(), &press);
    QCoreApplication::sendEvent(app.window(), &release);
    app.waitUntil([] { return false; }, 20);
}

// Types a blank's text: a letter key per grapheme, or a word's characters and a space.
void typeBlank(JourneyApp &app, const QString &blank, bool words)
{
    if (!words) {
        pressText(app, blank);
        return;
    }
    for (const QChar ch : blank)
        pressText(app, QString(ch));
    pressText(app, QStringLiteral(" "));
}

} // namespace

TEST(FirstSessionFiguresJourney, TheEndViewTheHomeAndTheProgressTabReadTheDatabase)
{
    JourneyApp app;
    app.seedReturningLearner();
    // Installed fourteen hours before the first session.
    app.installWithoutWindow();
    app.clock().advance(14 * 3600 * 1000LL);
    app.setThinkingTime(7000);
    app.start();
    const qint64 startedMs = app.clock().nowMs();

    ASSERT_TRUE(app.waitFor(QStringLiteral("nextStepHome")));
    ASSERT_TRUE(app.waitUntil([&] { return !app.textOf(QStringLiteral("cardPrimary")).isEmpty(); }));
    app.tap(QStringLiteral("cardPrimary"));
    // The five cards proposed are all kept.
    ASSERT_TRUE(app.waitFor(QStringLiteral("stackCard_4")));
    app.tap(QStringLiteral("learnButton"));

    // Listening, then memorising, each back on the path after its last card.
    const std::pair<const char *, const char *> practice[] = {{"listenRepeatBody", "nextButton"}, {"flashcardBody", "verdictRight"}};
    for (const auto &[body, verdict] : practice) {
        ASSERT_TRUE(app.waitFor(QStringLiteral("learningStepsScreen")));
        app.tap(QStringLiteral("nextButton"));
        ASSERT_TRUE(app.waitFor(QString::fromLatin1(body))) << qPrintable(app.describeScreen());
        ASSERT_TRUE(app.waitGone(QStringLiteral("learningStepsScreen")));
        EXPECT_EQ(app.answerCardsUntilShown(QStringLiteral("learningStepsScreen"), QString::fromLatin1(verdict)), 5) << body;
    }

    // Writing, on the keyboard: the first card with a slip taken back by Backspace, the second
    // checked with Enter before any letter, the others typed whole.
    ASSERT_TRUE(app.waitFor(QStringLiteral("learningStepsScreen")));
    app.tap(QStringLiteral("nextButton"));
    ASSERT_TRUE(app.waitGone(QStringLiteral("learningStepsScreen")));
    int written = 0;
    while (!app.find(QStringLiteral("learningStepsScreen"))) {
        ASSERT_TRUE(app.waitUntil([&] { return app.find(QStringLiteral("learningStepsScreen")) || app.find(QStringLiteral("flipCardButton")); }))
            << qPrintable(app.describeScreen());
        if (app.find(QStringLiteral("learningStepsScreen")))
            break;
        ASSERT_TRUE(app.waitSettled(QStringLiteral("writingBody")));
        QObject *writing = writingModel(app);
        ASSERT_TRUE(writing);
        const bool words = writing->property("exercise").value<QObject *>()->property("isWords").toBool();
        const QStringList blanks = expectedBlanks(writing);
        ASSERT_FALSE(blanks.isEmpty());
        app.clock().advance(7000);
        if (written == 1) {
            QTest::keyClick(app.window(), Qt::Key_Return);
            ASSERT_TRUE(app.waitUntil([&] { return writing->property("flipped").toBool(); })) << "Enter checks";
            EXPECT_EQ(blanksRemaining(writing), blanks.size());
        } else {
            if (written == 0) {
                typeBlank(app, blanks.front(), words);
                EXPECT_EQ(blanksRemaining(writing), blanks.size() - 1) << "a typed letter fills a blank";
                QTest::keyClick(app.window(), Qt::Key_Backspace);
                EXPECT_EQ(blanksRemaining(writing), blanks.size()) << "Backspace takes it back";
            }
            for (const QString &blank : blanks)
                typeBlank(app, blank, words);
            ASSERT_TRUE(app.waitUntil([&] { return writing->property("flipped").toBool(); })) << "the last blank turns the card";
            EXPECT_TRUE(writing->property("exercise").value<QObject *>()->property("isCorrect").toBool()) << qPrintable(blanks.join(u'|'));
        }
        app.tap(QStringLiteral("verdictRight"));
        ++written;
        ASSERT_TRUE(app.waitUntil([&] { return app.find(QStringLiteral("learningStepsScreen")) || writingModel(app) != writing; }));
    }
    EXPECT_EQ(written, 5);

    // The evaluation, to the session's end view.
    ASSERT_TRUE(app.waitFor(QStringLiteral("learningStepsScreen")));
    app.tap(QStringLiteral("nextButton"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("learnSessionScreen")));
    EXPECT_EQ(app.answerCardsUntilEnd(), 5);
    const auto texts = app.container()->read(tolva::appLocalizationsProvider);
    const auto count = [&](qint64 n) { return texts->message(QStringLiteral("endLearnCardsCount"), {int(n)}); };
    const tolva::DurationUnits units = tolva::DurationUnits::from(*texts);
    ASSERT_TRUE(app.waitFor(QStringLiteral("endMessage")));
    // The figures settle once the session's last writes are in: the five cards answered show.
    EXPECT_TRUE(app.waitUntil([&] { return app.textOf(QStringLiteral("endMessage")).contains(count(5)); }));
    const QString endMessage = app.textOf(QStringLiteral("endMessage"));

    // The home, then the progress tab (the clock stands still meanwhile).
    app.tap(QStringLiteral("homeButton"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("learnedKpi")));
    EXPECT_TRUE(app.waitUntil([&] { return app.textOf(QStringLiteral("learnedKpi")).contains(QString::number(5)); }));
    const QString homeLearned = app.textOf(QStringLiteral("learnedKpi"));
    app.tap(QStringLiteral("tab_3"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("progressCoachText")));
    const qint64 inTheApplicationSeconds = (app.clock().nowMs() - startedMs) / 1000;
    const QString spent = tolva::secondsForHuman(double(inTheApplicationSeconds), units);
    EXPECT_TRUE(app.waitUntil([&] { return app.textOf(QStringLiteral("progressCoachText")).contains(spent); }));
    const QString coach = app.textOf(QStringLiteral("progressCoachText"));
    app.stop();

    // The database after the session.
    const QString en = QStringLiteral("en");
    const qint64 nowSeconds = app.clock().nowMs() / 1000;
    const qint64 known = app.scalar(en, QStringLiteral("SELECT COUNT(*) FROM card_stat WHERE tState > -1 OR reponseNb >= 1"));
    const qint64 tomorrow = app.scalar(en, QStringLiteral("SELECT COUNT(*) FROM card_stat s JOIN card c ON c.id = s.card_id WHERE "
                                                          "(c.typeCard IS NULL OR c.typeCard NOT IN ('PAGE', 'PAGE_GEN')) AND "
                                                          "s.tState >= 0 AND s.due < %1")
                                                           .arg(nowSeconds + 86400));
    const auto totalRows = app.query(en, QStringLiteral("SELECT SUM(totalDuration) AS total FROM card_stat"));
    const double totalSeconds = totalRows.empty() ? 0 : totalRows.front().value(QStringLiteral("total")).toDouble();
    EXPECT_EQ(known, 5);
    EXPECT_GT(totalSeconds, 0);

    // The end view: due tomorrow, known, the time a day (the first day: the time in the
    // application, the figure that the progress tab shows too), in three months.
    for (const QString &figure : {count(tomorrow), count(known), tolva::secondsForHuman2(double(inTheApplicationSeconds), units),
                                  count(known + qint64(std::floor(double(known) * 90)))})
        EXPECT_TRUE(endMessage.contains(figure)) << qPrintable(figure) << " not in: " << qPrintable(endMessage);
    // The home: the known cards, all learnt this week.
    EXPECT_TRUE(homeLearned.contains(QString::number(known))) << qPrintable(homeLearned);
    EXPECT_TRUE(homeLearned.contains(texts->message(QStringLiteral("homeLearnedThisWeek"), {int(known)}))) << qPrintable(homeLearned);
    // The progress tab: the time spent in the application, not the fourteen hours since the
    // installation.
    EXPECT_TRUE(coach.contains(spent)) << qPrintable(coach);
    EXPECT_FALSE(coach.contains(tolva::secondsForHuman(14 * 3600.0 + double(inTheApplicationSeconds), units))) << qPrintable(coach);
}
