// French puts a no-break space before "!", "?", ":" and ";": every French text the application
// ships (the message table, the reminders, the help pages) is read as the learner sees it, and
// any of those marks with a plain space before it, or none, is a fault.

#include "core/utils/html_text.h"
#include "l10n/app_localizations.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace tolva;

namespace {

// The places of `text` where a high punctuation mark lacks its no-break space (U+00A0, or the
// narrow U+202F). A mark right after another ("?!") and the colon of an address or a time
// ("https://", "10:30") need none.
QStringList frenchSpacingFaults(const QString &text)
{
    QStringList faults;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar mark = text.at(i);
        if (mark != u'!' && mark != u'?' && mark != u':' && mark != u';')
            continue;
        const QChar before = text.at(i - 1);
        if (before == QChar(0x00A0) || before == QChar(0x202F) || before == u'!' || before == u'?')
            continue;
        const QChar after = i + 1 < text.size() ? text.at(i + 1) : QChar();
        if (mark == u':' && (after == u'/' || (before.isDigit() && after.isDigit())))
            continue;
        faults << text.mid(std::max<qsizetype>(0, i - 24), 26);
    }
    return faults;
}

QJsonObject frenchTestJson(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
}

TEST(FrenchTexts, TheCheckFindsAPlainSpaceOrNoneBeforeTheMarks)
{
    const QChar nbsp(0x00A0), narrow(0x202F);
    const std::pair<QString, int> cases[] = {
        {QStringLiteral("Bravo !"), 1},
        {QStringLiteral("Bravo!"), 1},
        {QStringLiteral("Demain : rien ; ensuite ?"), 3},
        {QStringLiteral("Bravo") + nbsp + QStringLiteral("!"), 0},
        {QStringLiteral("Vraiment") + narrow + QStringLiteral("?!"), 0},
        {QStringLiteral("Voir https://example.org à 10:30"), 0},
    };
    for (const auto &[text, faults] : cases)
        EXPECT_EQ(frenchSpacingFaults(text).size(), faults) << text.toStdString();
}

TEST(FrenchTexts, ANoBreakSpaceComesBeforeEveryHighPunctuationMark)
{
    // The message table, each plural form included.
    const AppLocalizationsFr fr;
    for (const QString &key : AppLocalizations::messageKeys()) {
        for (const int count : {0, 1, 2, 5}) {
            QVariantList args;
            for (qsizetype i = 0; i < AppLocalizations::argumentNames(key).size(); ++i)
                args << count;
            for (const QString &fault : frenchSpacingFaults(stripHtml(fr.message(key, args))))
                ADD_FAILURE() << key.toStdString() << ": \"" << fault.toStdString() << '"';
        }
    }
    // The reminders (their plural forms are all in the text) and the help pages.
    const QJsonObject reminders = frenchTestJson(QStringLiteral(":/assets/notifications/notif_fr.json"));
    EXPECT_FALSE(reminders.isEmpty());
    for (auto it = reminders.begin(); it != reminders.end(); ++it)
        for (const QString &fault : frenchSpacingFaults(stripHtml(it.value().toString())))
            ADD_FAILURE() << "reminder " << it.key().toStdString() << ": \"" << fault.toStdString() << '"';
    const QJsonObject help = frenchTestJson(QStringLiteral(":/assets/help/help_pages.json"));
    EXPECT_FALSE(help.isEmpty());
    for (auto it = help.begin(); it != help.end(); ++it) {
        const QJsonObject page = it.value().toObject().value(QStringLiteral("fr")).toObject();
        for (const QString &part : {page.value(QStringLiteral("title")).toString(), page.value(QStringLiteral("html")).toString()})
            for (const QString &fault : frenchSpacingFaults(stripHtml(part)))
                ADD_FAILURE() << "help page " << it.key().toStdString() << ": \"" << fault.toStdString() << '"';
    }
}

} // namespace
