// Checks over the message table: every key in every language, the same arguments everywhere,
// the plural forms each language needs, the markup the screens rely on and the English texts
// that other parts of the application quote.

#include "l10n/app_localizations.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tolva;

namespace {

// The seven language codes every table-wide check walks; the markup cases fall back to this list
// when they name no languages, and the order here only sets the order in which failures are
// reported.
const QStringList kLanguages{"de", "en", "es", "fr", "it", "pl", "pt"};

// Builds one freshly looked-up table per code in kLanguages, in that order; the unique_ptrs own
// the tables, so each test that calls this gets its own set, freed when the loop ends.
std::vector<std::unique_ptr<AppLocalizations>> allTables()
{
    // Filled in kLanguages order, so a failure message's locale name identifies which entry of the
    // list broke.
    std::vector<std::unique_ptr<AppLocalizations>> tables;
    for (const QString &code : kLanguages)
        tables.push_back(lookupAppLocalizations(code));
    return tables;
}

// Sample values for the arguments of a message.
QVariantList sampleArgs(const QString &key)
{
    // One value per declared argument name, each the integer 3, so a message with no arguments
    // gets an empty list and one with two gets {3, 3}; string arguments also receive 3, which is
    // enough to fill every placeholder.
    QVariantList args;
    for (const QString &name : AppLocalizations::argumentNames(key)) {
        Q_UNUSED(name);
        // The name itself is ignored: only the count of declared arguments decides how many values
        // are passed.
        args << QVariant(3);
    }
    return args;
}

// RFC 4180 records of a CSV file.
QList<QStringList> readCsv(const QString &path)
{
    // A file that cannot be opened yields no rows at all, which the caller turns into a failed
    // assertion rather than a silent pass.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The whole file is decoded as UTF-8 before parsing, so multi-byte characters in translations
    // never split across fields.
    const QString text = QString::fromUtf8(f.readAll());
    QList<QStringList> rows;
    QStringList row;
    QString field;
    // True between an opening quote and its closing quote; while set, commas, newlines and
    // carriage returns are kept as field content.
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                // Inside quotes a doubled quote stands for one literal quote: for the input a,"say
                // ""hi""" the second field becomes say "hi", and i skips the second quote so it is
                // not read as a closing one.
                if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    // A lone quote closes the quoted part; text after it is appended to the same
                    // field.
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"') {
            // A quote outside quoted mode opens it even in mid-field; the quote character itself
            // is never stored.
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\r') {
            // Carriage returns outside quotes are dropped, so CRLF and LF line endings give the
            // same rows.
            continue;
        } else if (c == u'\n') {
            // A newline ends both the current field and the record; an empty line therefore
            // becomes a one-field row, which the row-size assertion in the test then rejects.
            row << field;
            field.clear();
            rows << row;
            row.clear();
        } else {
            field += c;
        }
    }
    // Flushes a last record that has no trailing newline; a file that ends with a newline leaves
    // both empty here, so no empty row is appended.
    if (!field.isEmpty() || !row.isEmpty()) {
        row << field;
        rows << row;
    }
    return rows;
}

} // namespace

TEST(MessageTable, SourceTableMatchesTheGeneratedTables)
{
    // The source table is read from the source tree, so this test compares the checked-in CSV with
    // what the generated tables report.
    const auto rows = readCsv(QStringLiteral(TOLVA_SOURCE_DIR "/app/l10n/messages.csv"));
    ASSERT_FALSE(rows.isEmpty());
    const QStringList header = rows.first();
    // The header fixes the column layout the loop below relies on: key, args, format, then the
    // seven language columns at indices 3 to 9, then a note column that nothing checks.
    EXPECT_EQ(header, QStringList({"key", "args", "format", "en", "fr", "es", "it", "de", "pt", "pl", "note"}));

    QStringList keys;
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QStringList &row = rows.at(r);
        // An assertion, not an expectation: a row with a stray comma or a missing field would
        // shift every later column index, so the test stops at the first such row.
        ASSERT_EQ(row.size(), header.size()) << "row " << r;
        const QString &key = row.first();
        keys << key;
        // Columns 3 to 9 are the seven language texts; every one must be non-empty, while the note
        // column may stay blank.
        for (int col = 3; col <= 9; ++col)
            EXPECT_FALSE(row.at(col).isEmpty()) << key.toStdString() << " " << header.at(col).toStdString();
        // Each message takes the arguments its row declares, in that order.
        QStringList declared;
        // The args cell is a space-separated list whose tokens may carry a suffix after a colon;
        // only the part before the first colon is the name, so "count:int name" gives [count,
        // name].
        for (const QString &arg : row.at(1).split(u' ', Qt::SkipEmptyParts))
            declared << arg.section(u':', 0, 0);
        // Compared as ordered lists, so the generated tables must declare the arguments in the
        // CSV's order as well as with its names.
        EXPECT_EQ(AppLocalizations::argumentNames(key), declared) << key.toStdString();
        // A row is markup exactly when its format cell reads html; any other value, empty
        // included, must be reported as plain text.
        EXPECT_EQ(AppLocalizations::isMarkup(key), row.at(2) == u"html") << key.toStdString();
    }
    // The generated key list must match the CSV rows one for one and in the same order, so a
    // reordered, added or dropped row fails here.
    EXPECT_EQ(keys, AppLocalizations::messageKeys());
    // removeDuplicates returns how many entries it removed, so zero proves every key is unique; it
    // runs after the comparison above because it edits keys in place.
    EXPECT_EQ(keys.removeDuplicates(), 0);
}

TEST(MessageTable, EveryKeyHasATextInEveryLanguage)
{
    // Walks every key in every language; a missing translation that falls back to an empty string
    // is caught per locale and key.
    for (const auto &table : allTables()) {
        for (const QString &key : AppLocalizations::messageKeys()) {
            // Formats with the sample arguments rather than the raw template, so a text that
            // becomes empty only after substitution is also caught.
            const QString text = table->message(key, sampleArgs(key));
            // Trimming first makes a text made only of spaces or newlines count as empty.
            EXPECT_FALSE(text.trimmed().isEmpty()) << table->localeName().toStdString() << " " << key.toStdString();
        }
    }
}

TEST(MessageTable, EveryLanguageUsesTheArgumentsOfTheEnglishText)
{
    // English is the reference: every other language must use the same placeholders it uses.
    const AppLocalizationsEn en;
    for (const auto &table : allTables()) {
        for (const QString &key : AppLocalizations::messageKeys()) {
            // Both lists are sorted before comparing, so a translation may place its arguments in
            // another order, but it must use the same names the same number of times.
            QStringList expected = en.argumentsUsed(key), actual = table->argumentsUsed(key);
            expected.sort();
            actual.sort();
            EXPECT_EQ(actual, expected) << table->localeName().toStdString() << " " << key.toStdString();
            // Ties the English text to the declared argument list, so an argument that is declared
            // but never used in English also fails.
            EXPECT_EQ(expected.size(), AppLocalizations::argumentNames(key).size()) << key.toStdString();
        }
    }
}

TEST(MessageTable, PluralMessagesHaveTheFormsOfTheirLanguage)
{
    for (const auto &table : allTables()) {
        // Polish is the only language here whose plural messages need more than two forms.
        const bool polish = table->localeName() == u"pl";
        for (const QString &key : AppLocalizations::messageKeys()) {
            // An empty list means the message has no plural choice in this language, so there is
            // nothing to check.
            QStringList forms = table->pluralForms(key);
            if (forms.isEmpty())
                continue;
            // An explicit zero form is allowed in any language on top of the required forms, so it
            // is removed before comparing.
            forms.removeAll(QStringLiteral("zero"));
            // A message with two counts has a choice for each.
            forms.removeDuplicates();
            // Sorting makes the check independent of the order of the branches: a Polish message
            // written other, one, few, many still matches.
            forms.sort();
            // Sorted order is alphabetical, so the Polish list reads few, many, one, other and the
            // others read one, other.
            const QStringList expected = polish ? QStringList{"few", "many", "one", "other"} : QStringList{"one", "other"};
            EXPECT_EQ(forms, expected) << table->localeName().toStdString() << " " << key.toStdString();
        }
    }
    // Where the structure belongs to the language's template.
    EXPECT_TRUE(AppLocalizationsEn().pluralForms(QStringLiteral("homeGreetBacklogSub")).isEmpty());
    // The same key may be plural in one language and not in another: English needs no plural
    // choice for this message while Polish does.
    EXPECT_FALSE(AppLocalizationsPl().pluralForms(QStringLiteral("homeGreetBacklogSub")).isEmpty());
    EXPECT_TRUE(AppLocalizationsEn().pluralForms(QStringLiteral("tomorrowLearningStreak")).isEmpty());
    // Italian and English do without a plural choice for the streak message, while the five
    // languages below must have one.
    EXPECT_TRUE(AppLocalizationsIt().pluralForms(QStringLiteral("tomorrowLearningStreak")).isEmpty());
    for (const char *code : {"de", "es", "fr", "pl", "pt"})
        EXPECT_FALSE(lookupAppLocalizations(QString::fromLatin1(code))->pluralForms(QStringLiteral("tomorrowLearningStreak")).isEmpty()) << code;
    // Compared without sorting, so English must keep the zero form and list the forms in this
    // exact order.
    EXPECT_EQ(AppLocalizationsEn().pluralForms(QStringLiteral("homeCardNextReviewTomorrow")),
              QStringList({"zero", "one", "other"}));
}

TEST(MessageTable, MarkupThatTheScreensRelyOn)
{
    // Span tags around a language name that several onboarding and dialog texts must contain in
    // every language.
    const QString originalLngName = QStringLiteral("<span class=\"originalLngName\">");
    const QString translationLngName = QStringLiteral("<span class=\"translationLngName\">");
    // One group of checks: every key in keys must, in every listed language, contain every
    // fragment as an exact substring.
    struct Case {
        QStringList keys;
        QStringList fragments;
        QStringList languages; // empty: all seven
    };
    // Each case pairs message keys with the literal HTML fragments those texts must carry; a case
    // with an empty language list covers all seven codes, and the same key may appear in several
    // cases with different language lists.
    const std::vector<Case> cases{
        {{"dialogStep2", "learningMsgStep2", "levelOnboardingQuestion", "levelSelfDesc_a0", "levelSelfDesc_a1",
          "messageHomeFirstLaunch", "objectiveQuestion"},
         {originalLngName},
         {}},
        {{"dialogStep3", "dialogMsgStep52"}, {translationLngName}, {}},
        {{"endLearnProgressMsg"},
         {"<strong><span class=\"nbCardToReviewTomorrow\">", "<strong><span class=\"nbCardKnown\">",
          "<strong><span class=\"averageTimeByDay duration2\">", "<strong><span class=\"nbCardKnownIn3Months\">"},
         {}},
        {{"endReviewMsgSupporter"},
         {"<span class=\"nbCardToReviewTomorrow\">", "<span class=\"nbCardKnown\">", "<span class=\"nbCardMature\">"},
         {}},
        {{"messageHomeLotToReview"},
         {"<a class=\"home-gotohelp-review\" href=\"#page/1646875\">",
          "<span id=\"nbCardToReview\" class=\"nbCardToReview todo\">"},
         {}},
        {{"messageHomeNbKnown"}, {"<span id=\"nbCardKnown\" class=\"nbCardKnown done\">"}, {}},
        {{"messageHomeNbToReview"}, {"<span id=\"nbCardToReview\" class=\"nbCardToReview todo\">"}, {}},
        {{"messageHomeNoReview"},
         {"<a class=\"home-goto-dialog\" href=\"#dialog\">", "<a class=\"home-add-card\" href=\"#card/new/userCat_800\">"},
         {}},
        {{"messageHomeNoReview"}, {"<a class=\"home-goto-handsfree\" href=\"#road\">"}, {"pl"}},
        {{"messageHomeNoReviewLite"}, {"<a class=\"home-goto-dialog\" href=\"#dialog\">"}, {}},
        {{"msgStatMore"},
         {"<div class=\"statTxt\">", "<span class=\"nbCardKnown\">", "<span class=\"nbCardMature\">",
          "<span class=\"currentLearningStreak\">", "<span class=\"allTimeLearningStreak\">",
          "<span class=\"averageTimeByCard duration2\">", "<span class=\"totalReviewTime duration2\">",
          "<span class=\"nbDay duration\">", "<span class=\"nbCardsByDay\">", "<span class=\"averageTimeByDay duration2\">"},
         {}},
        {{"msgStatTeacher1"}, {"<span class=\"nbCardKnown\">", "<span class=\"nbDay duration\">"}, {}},
        {{"msgStatTeacher2"}, {"<span class=\"nbCardKnownIn3Months\">"}, {}},
        {{"noMoreCardsToLearnInQuendrel"},
         {"<div class=\"message\">", "<div class=\"message-icon message-teacher pressed\">",
          "<div class=\"message-content\">", "<a class=\"btn btn-blue\" href=\"#learn/changelevel\">",
          "<a class=\"btn btn-blue btn-small\" href=\"#page/140100\">"},
         {}},
        {{"noMoreCardsToReviewLimited"}, {"<i><span class=\"btnContinueReviewingStr\"></span></i>"}, {"de", "fr", "it", "pt"}},
    };
    // Each case is expanded across its languages, and each language across the case's keys.
    for (const Case &c : cases) {
        // An empty language list in a case means every code in kLanguages.
        const QStringList languages = c.languages.isEmpty() ? kLanguages : c.languages;
        for (const QString &code : languages) {
            // A fresh table per language and case, so one locale's lookup never carries into
            // another.
            const auto table = lookupAppLocalizations(code);
            for (const QString &key : c.keys) {
                // Every key checked for fragments must also be flagged as markup; this is repeated
                // for each language, which only duplicates the same failure.
                EXPECT_TRUE(AppLocalizations::isMarkup(key)) << key.toStdString();
                // Uses the sample arguments so that placeholders are filled before the substring
                // search.
                const QString text = table->message(key, sampleArgs(key));
                for (const QString &fragment : c.fragments)
                    EXPECT_TRUE(text.contains(fragment))
                        << code.toStdString() << " " << key.toStdString() << " lacks " << fragment.toStdString();
            }
        }
    }

    // Texts limited to text markup hold nothing else.
    static const QRegularExpression tag(QStringLiteral("</?([a-zA-Z0-9]+)[^>]*>"));
    // Matches named and numeric character references such as &amp; or &#160;, so both kinds are
    // checked against the allowed list.
    static const QRegularExpression entity(QStringLiteral("&[a-zA-Z#0-9]+;"));
    // Keys whose texts may carry only inline text formatting, never links, spans or divs.
    const QStringList textMarkupOnly{"certificateDeliveredMsg", "confirmFullNameMsg", "tomorrowLearningStreak",
                                     "dialogMsgStep50", "dialogMsgStep53", "dialogMsgStep54", "leaderboardHowtoIOS",
                                     "learningMsgStep3", "learningMsgStepWriting", "settingsLeaderboardDescription",
                                     "statMessNotEnoughData", "externalResourcesDesc", "keepCardSound", "learnedCard",
                                     "learningMsgStepRecord", "modifiedCardAudioWarning", "objectiveStudy",
                                     "unableCreateServerAccount"};
    // Compared with the captured tag name, case-sensitively, so an uppercase B or P counts as a
    // disallowed tag.
    const QStringList allowedTags{"p", "br", "b", "strong", "em", "i"};
    // Any other entity, named or numeric, fails the check.
    const QStringList allowedEntities{"&nbsp;", "&amp;", "&gt;"};
    for (const QString &code : kLanguages) {
        const auto table = lookupAppLocalizations(code);
        for (const QString &key : textMarkupOnly) {
            // Passes a single argument, 3, whatever the key declares.
            const QString text = table->message(key, {3});
            // Each match yields the tag name without its angle brackets or attributes, for opening
            // and closing tags alike.
            for (const auto &m : tag.globalMatch(text))
                EXPECT_TRUE(allowedTags.contains(m.captured(1))) << code.toStdString() << " " << key.toStdString();
            for (const auto &m : entity.globalMatch(text))
                EXPECT_TRUE(allowedEntities.contains(m.captured(0))) << code.toStdString() << " " << key.toStdString();
        }
    }
}

TEST(MessageTable, EnglishTextsQuotedElsewhere)
{
    // text<"key"> takes the key at compile time, so a misspelled key is rejected when the test is
    // built.
    const AppLocalizationsEn en;
    // Each pair is the formatted English text and the exact string it must equal; trailing spaces
    // and newlines count, and singular and plural cases sit side by side to check that a count of
    // 1 picks the singular form.
    const std::vector<std::pair<QString, QString>> cases{
        {en.text<"unavailableErrorMsg">(), "Service unavailable, please try again later"},
        {en.text<"btnRetryNow">(), "Retry now"},
        {en.text<"loading">(), "Loading..."},
        {en.text<"syncFailNetworkDescription">(), "Couldn't reach the server. Please check your internet connection and try again."},
        {en.text<"syncFailWrongPasswordDescription">(), "The password doesn't match your latest password"},
        {en.text<"syncKoMsg">(), "Synchronization failed. Please try again later. "},
        {en.text<"syncSuccessfullMsg">(), "successfully synchronized your progress"},
        {en.text<"accountDoesntExist">(), "No account found for email:\n"},
        {en.text<"noAccountForEmail">(), "No account exists with this email. Check the spelling, or go back to create a new account."},
        {en.text<"accountFieldsRequired">(), "Please fill in all the fields."},
        {en.text<"emailNotValid">(), "Your email is not valid"},
        {en.text<"invalidEmail">(), "Please enter a valid email address."},
        {en.text<"passwordTooShort">(), "Your password must be at least 4 characters long."},
        {en.text<"pwdResetMailDesc">(), "A mail has been send to your inbox to reset your password"},
        {en.text<"pwdResetFailDesc">(), "Something went wrong resetting the password"},
        {en.text<"unableCreateServerAccount">(), "We are sorry, it seems that our servers are experiencing some technical problems. Please try creating an account again later."},
        {en.text<"loginWithAppleError">(), "Error logging in with Apple Sign In"},
        {en.text<"addCardErrorMsg">(), "An error occurred while adding card"},
        {en.text<"flashcardsSaveErrorMSG">(), "Something went wrong, please try again!"},
        {en.text<"msgProblemLoadingPage">(), "There was a problem loading the page"},
        {en.text<"needConnectionForThisPage">(), "Sorry, but this page requires an internet connection"},
        {en.text<"certificateDeliveryFailureMsg">(), "Unable to send the certificate. Please try again later!"},
        {en.text<"certificateNeedsAccount">(), "You need to be connected to an account to generate your certificate."},
        {en.text<"audioOfflineTts">(), "Offline: using the device voice. Reconnect to get the original recordings."},
        {en.text<"handsFreeNoCards">(), "No card available for this mode."},
        {en.text<"listEmpty">(), "Nothing in this list for now."},
        {en.text<"searchNoResult">(), "No results"},
        {en.text<"askToReviewDialogMsg">(), "You have more cards to review, do you want to review them now?"},
        {en.text<"openExternalLinkMSG">(), "You are about to leave Quendrel! Would you like to open the page with an external browser?"},
        {en.text<"crispUnavailable">(), "Support chat isn't available in this build yet."},
        {en.text<"btnAgain">(), "Again"},
        {en.text<"btnDifficult">(), "Difficult"},
        {en.text<"btnGood">(), "Good"},
        {en.text<"btnPerfect">(), "Perfect"},
        {en.text<"menuHome">(), "Home"},
        {en.text<"menuReview">(), "Review"},
        {en.text<"learn">(), "Learn"},
        {en.text<"menuExplore">(), "Explore"},
        {en.text<"menuProgress">(), "Progress"},
        {en.text<"menuMore">(), "More"},
        {en.text<"lngNameLong_pt">(), "Brazilian Portuguese"},
        {en.text<"lngNameLong_en_varco">(), "English Business"},
        {en.text<"lngNameLong_es_varco">(), "Spanish Business"},
        {en.text<"lngNameLong_en_sanvo">(), "Medical English"},
        {en.text<"levelDescriptionCEFR_0_3">(), "Beginner A1"},
        {en.text<"levelDescriptionCEFR_4_5">(), "Beginner A2"},
        {en.text<"levelDescriptionCEFR_6_7">(), "Intermediate B1"},
        {en.text<"levelDescriptionCEFR_8_9">(), "Intermediate B2"},
        {en.text<"levelDescriptionCEFR_10_99">(), "Advanced C1"},
        {en.text<"aboutCreditsVoices">("Spanish"), "Voices: Spanish"},
        {en.text<"accountLanguageFrom">("French"), "from French"},
        {en.text<"businessCourseOfferMsg">("English Business"), "This course is perfect for brushing up on the basics and reaching an advanced level. But we also have a course even better suited to your needs: English Business. Do you want to switch to it?"},
        {en.text<"certificateDeliveredMsg">("ann@example.com"), "The certificate was sent to <b>ann@example.com</b>!"},
        {en.text<"confirmFullNameMsg">("Ann Lee"), "Is <b>Ann Lee</b> correct? You will not be able to change this later!"},
        {en.text<"dialogContinueStep">(2), "Continue step 2"},
        {en.text<"dialogHandoffDone">(1), "Step 1 complete"},
        {en.text<"dialogHandoffUpNext">("Listen"), "Up next: Listen"},
        {en.text<"dialogStepProgress">(3), "Step 3 of 4"},
        {en.text<"endLearnCardsCount">(1), "1 flashcard"},
        {en.text<"endLearnCardsCount">(12), "12 flashcards"},
        {en.text<"homeCardBacklogMeta">(6, 240), "≈ 6 min · 240 waiting in total"},
        {en.text<"homeCardCatchUp">(4), "Catch-up · step 1 of 4"},
        {en.text<"homeCardKeepReviewing">(1), "Keep reviewing: 1 card"},
        {en.text<"homeCardKeepReviewing">(20), "Keep reviewing: 20 cards"},
        {en.text<"homeCardLearnFirst">(5), "Learn your first 5 cards"},
        {en.text<"homeCardLearnFirst">(1), "Learn your first card"},
        {en.text<"homeCardLearnMeta">(3), "≈ 3 min · listen, memorize, write"},
        {en.text<"homeCardLearnNew">(5), "Learn 5 new cards"},
        {en.text<"homeCardLearnNew">(1), "Learn 1 new card"},
        {en.text<"homeCardMinutes">(4), "≈ 4 min"},
        {en.text<"homeCardResume">(1), "Resume your card"},
        {en.text<"homeCardResume">(8), "Resume your 8 cards"},
        {en.text<"homeCardResumeStep">(2, 4), "Session in progress · step 2 of 4"},
        {en.text<"homeCardReview">(1), "Review 1 card"},
        {en.text<"homeCardReview">(30), "Review 30 cards"},
        {en.text<"homeDailyGoalProgress">(4, 10), "4 / 10 min today"},
        {en.text<"homeDailyGoalReached">(12, 10), "12 / 10 min · day complete"},
        {en.text<"homeGreetBacklogNamed">("Ann"), "Welcome back, Ann"},
        {en.text<"homeGreetBacklogSub">(25), "Let's ease back in, 25 cards at a time."},
        {en.text<"homeGreetResumeSub">(1), "Your card is waiting for you."},
        {en.text<"homeGreetResumeSub">(3), "Your 3 cards are waiting for you."},
        {en.text<"homeGreetReviewsDueNamed">("Ann"), "Hello Ann"},
        {en.text<"homeGreetReviewsDueSub">(1), "1 card is ready to review."},
        {en.text<"homeGreetReviewsDueSub">(9), "9 cards are ready to review."},
        {en.text<"homeLearnedThisWeek">(14), "+14 this week"},
        {en.text<"homeStreakDays">(1), "1 day"},
        {en.text<"homeStreakDays">(6), "6 days"},
        {en.text<"homeThemeLeft">(1), "1 card left"},
        {en.text<"homeThemeLeft">(7), "7 cards left"},
        {en.text<"inPlaceCourseUnavailableTitle">("Medical English"), "Medical English isn't available yet"},
        {en.text<"needConnectionForCourse">("English Business"), "The English Business course needs to be downloaded. Connect to the internet and try again."},
        {en.text<"specializedAppNoticeBody">("Medical English"), "Keep it on your phone: your progress is safe there, exactly as you left it.\n\nThis app does not include the Medical English content yet, which is why you are starting from scratch here."},
        {en.text<"specializedAppNoticeBodyMixed">("Medical English"), "Your Quendrel progress syncs here as usual.\n\nOnly the Medical English content is not part of this app yet — keep your other app for that."},
        {en.text<"specializedAppNoticeTitle">("Medical English"), "Your Medical English app still works"},
        {en.text<"specializedTypeBusiness">("English"), "Business English"},
        {en.text<"specializedTypeMedical">("English"), "Medical English"},
        {en.text<"syncProgressBytes">("1.2 MB", "3.4 MB"), "1.2 MB of 3.4 MB"},
        {en.text<"syncProgressCards">(1), "1 flashcard recovered"},
        {en.text<"syncProgressCards">(40), "40 flashcards recovered"},
        {en.text<"syncSuccessfullMsgWithCounts">(3, 5), "Your progress has been synced (3 saved, 5 updated)"},
        {en.text<"textSizePercent">(115), "115 %"},
        {en.text<"tomorrowLearningStreak">(4), "Tomorrow will be day <strong>4</strong> of your learning streak."},
        // No article before the number: "a 8 day" was wrong for 8, 11, 18, 80…
        {en.text<"tomorrowLearningStreak">(8), "Tomorrow will be day <strong>8</strong> of your learning streak."},
        {en.text<"warningChangeLevelNoEffect">("12"), "You changed the level, but you won't see the change now because you selected 12 cards that you want to learn in priority. You can see those cards here:"},
    };
    // Structured binding gives each pair's formatted text and the literal it must equal.
    for (const auto &[actual, expected] : cases)
        EXPECT_EQ(actual, expected);
}

TEST(MessageTable, TitlesAndTheRecapReadAsTheirLanguageWritesThem)
{
    // Each language's title for the dialog steps must begin with an uppercase letter in that
    // language.
    for (const char *code : {"en", "fr", "es", "it", "de", "pt", "pl"}) {
        const auto texts = lookupAppLocalizations(QString::fromLatin1(code));
        const QString title = texts->message(QStringLiteral("dialogStepsTitle"));
        // The emptiness test comes first, so front() is never called on an empty string.
        EXPECT_TRUE(!title.isEmpty() && title.front().isUpper()) << code << ": a title begins with a capital";
    }
    // French puts a no-break space before "!", so the mark never wraps alone.
    const auto fr = lookupAppLocalizations(QStringLiteral("fr"));
    // Only these two French recap texts are held to the no-break space rule.
    for (const QString &text : {fr->text<"recapFastResults">(), fr->text<"recapThanksMsg">()}) {
        EXPECT_FALSE(text.contains(QStringLiteral(" !"))) << text.toStdString();
        // Requires at least one no-break space before an exclamation mark, so a text that simply
        // dropped the mark would also fail.
        EXPECT_TRUE(text.contains(QStringLiteral("\u00A0!"))) << text.toStdString();
    }
}

TEST(MessageTable, MailingListIdentifiers)
{
    // Anchored at both ends: exactly ten lowercase hexadecimal characters, so uppercase digits or
    // any extra character fail.
    static const QRegularExpression id(QStringLiteral("^[0-9a-f]{10}$"));
    // Each language has its own identifier; surrounding whitespace is trimmed before matching, but
    // nothing inside it is.
    for (const QString &code : kLanguages)
        EXPECT_TRUE(id.match(lookupAppLocalizations(code)->text<"idMailingList">().trimmed()).hasMatch()) << code.toStdString();
}
