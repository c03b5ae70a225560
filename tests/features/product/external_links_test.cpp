/*
 * Tests the external link helpers against recording platform fakes installed by
 * PlatformLinkRecorders. Web and mail links go to the external opener, with the default handler as
 * fallback when it refuses; other schemes are refused with a log line, and text that cannot be
 * parsed is dropped without one. Mail links are rebuilt so that only one plain address, a subject
 * and a body pass through. The in-app browser is used first for web links, with the external
 * opener as fallback; sharing and the store review link are checked too.
 */
#include "features/product/app_config.h"
#include "core/log.h"
#include "features/product/external_links.h"
#include "l10n/app_localizations.h"
#include "support/fake_platform_links.h"
#include "support/qt_test_helpers.h"

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;

TEST(OpenExternalUrl, OpensWebAndMailAddressesAndFallsBackToTheDefaultHandling)
{
    PlatformLinkRecorders rec;
    await(openExternalUrl(QStringLiteral("https://www.quendrel.app/fr/")));
    await(openExternalUrl(QStringLiteral("mailto:aide@quendrel.app?subject=Bonjour")));
    EXPECT_EQ(rec.opener->external,
              QStringList({QStringLiteral("https://www.quendrel.app/fr/"), QStringLiteral("mailto:aide@quendrel.app?subject=Bonjour")}));
    EXPECT_TRUE(rec.opener->defaults.isEmpty());

    // When the external opener answers false, the link goes to the default handling.
    rec.opener->externalAnswer = false;
    await(openExternalUrl(QStringLiteral("http://example.org/page")));
    EXPECT_EQ(rec.opener->defaults, QStringList{QStringLiteral("http://example.org/page")});
}

TEST(OpenExternalUrl, RefusesOtherSchemesWithALogLineAndIgnoresUnparsableText)
{
    PlatformLinkRecorders rec;
    LogCapture log;
    // Each of these four refused schemes logs one line; the empty and unparsable inputs that
    // follow are ignored without logging, so four lines in all.
    for (const char *address : {"file:///home/user/.ssh/id_rsa", "javascript:alert(1)", "tel:+33123456789", "quendrel://learn"})
        await(openExternalUrl(QString::fromLatin1(address)));
    await(openExternalUrl(QString()));
    await(openExternalUrl(QStringLiteral("http://[::1")));
    EXPECT_TRUE(rec.opener->external.isEmpty());
    EXPECT_TRUE(rec.opener->defaults.isEmpty());
    EXPECT_EQ(log.withTag(QStringLiteral("links")).size(), 4u);
}

// A mail link reaches the mail program with one plain address, a subject and a body only;
// copies, attachments and address lists never do.
TEST(OpenExternalUrl, MailLinksCarryOnlyAnAddressASubjectAndABody)
{
    PlatformLinkRecorders rec;
    LogCapture log;
    struct Case {
        const char *link;
        const char *opened; // none: refused
    };
    // Opened cases show the rewrite: cc, bcc, to and attach are dropped, only the first subject is
    // kept whatever its case, the scheme is lowercased, a plus in the body is re-encoded as %2B,
    // and an encoded letter is decoded. Refused cases hold more than one address, an encoded comma
    // or newline, a display name, two at signs, or a domain without a dot or starting with a
    // hyphen.
    const Case cases[] = {
        {"mailto:aide@quendrel.app?subject=Bonjour", "mailto:aide@quendrel.app?subject=Bonjour"},
        {"mailto:aide@quendrel.app?cc=x@evil.example&bcc=y@evil.example&subject=Hi&attach=/etc/passwd&body=a%20b",
         "mailto:aide@quendrel.app?subject=Hi&body=a%20b"},
        {"MAILTO:Aide.Client+fr@quendrel.app?Subject=A&SUBJECT=B&to=x@evil.example", "mailto:Aide.Client+fr@quendrel.app?subject=A"},
        {"mailto:aide@quendrel.app?body=1+1%3D2%26x%0Ay", "mailto:aide@quendrel.app?body=1%2B1%3D2%26x%0Ay"},
        {"mailto:%61ide@quendrel.app", "mailto:aide@quendrel.app"},
        {"mailto:?to=x@evil.example&body=x", "mailto:?body=x"},
        {"mailto:a@b.fr,c@d.fr?body=secret", nullptr},
        {"mailto:a@b.fr%2Cc@d.fr", nullptr},
        {"mailto:Aide%20%3Caide@quendrel.app%3E", nullptr},
        {"mailto:aide@quendrel.app%0ABcc:x@evil.example", nullptr},
        {"mailto:aide@quendrel.app%0A", nullptr},
        {"mailto:a@b@quendrel.app", nullptr},
        {"mailto:aide", nullptr},
        {"mailto:aide@localhost", nullptr},
        {"mailto:aide@-quendrel.app", nullptr},
    };
    int refused = 0;
    for (const auto &k : cases) {
        rec.opener->external.clear();
        await(openExternalUrl(QString::fromLatin1(k.link)));
        if (!k.opened) {
            ++refused;
            EXPECT_TRUE(rec.opener->external.isEmpty()) << k.link;
            continue;
        }
        ASSERT_EQ(rec.opener->external.size(), 1) << k.link;
        // Compared in fully encoded form, so encoding choices such as %2B are part of the check.
        EXPECT_EQ(QUrl(rec.opener->external[0]).toString(QUrl::FullyEncoded), QString::fromLatin1(k.opened)) << k.link;
    }
    const auto lines = log.withTag(QStringLiteral("links"));
    // One log line for each refused link, none for opened ones.
    EXPECT_EQ(int(lines.size()), refused);
    for (const auto &line : lines)
        EXPECT_FALSE(line.message.contains(QLatin1String("secret"))) << "logged without its query";
}

TEST(OpenExternalUrl, APlatformFailureNeverReachesTheCaller)
{
    PlatformLinkRecorders rec;
    // The opener throws after recording the link; the helper must swallow the failure.
    rec.opener->throws = true;
    LogCapture log;
    await(openExternalUrl(QStringLiteral("https://example.org/?token=abc")));
    EXPECT_EQ(rec.opener->external.size(), 1);
    // The failure leaves no captured log record.
    EXPECT_TRUE(log.records().empty()); // debug console only
}

TEST(OpenInAppBrowser, PrefersTheViewAndOpensOutsideWhenItRefuses)
{
    PlatformLinkRecorders rec;
    await(openInAppBrowser(QStringLiteral("https://academy.quendrel.app/")));
    EXPECT_EQ(rec.browser->opened, QStringList{QStringLiteral("https://academy.quendrel.app/")});
    EXPECT_TRUE(rec.opener->external.isEmpty());

    // When the browser view refuses, the link goes to the external opener.
    rec.browser->answer = false;
    await(openInAppBrowser(QStringLiteral("https://example.org/a")));
    EXPECT_EQ(rec.opener->external, QStringList{QStringLiteral("https://example.org/a")});

    rec.browser->answer = true;
    // A throwing browser view also falls back to the external opener.
    rec.browser->throws = true;
    await(openInAppBrowser(QStringLiteral("https://example.org/b")));
    EXPECT_EQ(rec.opener->external.last(), QStringLiteral("https://example.org/b"));

    // Mail addresses never go to the browser view; refused schemes go nowhere.
    rec.browser->opened.clear();
    await(openInAppBrowser(QStringLiteral("mailto:a@b.fr")));
    await(openInAppBrowser(QStringLiteral("file:///etc/passwd")));
    await(openInAppBrowser(QStringLiteral("http://[::1")));
    EXPECT_TRUE(rec.browser->opened.isEmpty());
    EXPECT_EQ(rec.opener->external.last(), QStringLiteral("mailto:a@b.fr"));
    // Three external opens: the refused view, the throwing view and the mail link.
    EXPECT_EQ(rec.opener->external.size(), 3);
}

TEST(ShareQuendrel, SharesTheTextOfTheGivenLanguageWithTheWebsite)
{
    PlatformLinkRecorders rec;
    const AppLocalizationsFr fr;
    await(shareQuendrel(fr.text<"titleShare">(), fr.text<"shareEmailTitle">()));
    ASSERT_EQ(rec.share->shared.size(), 1u);
    // The shared text is the given title, a newline and the website, with the email title as the
    // second part.
    EXPECT_EQ(rec.share->shared[0].first, fr.text<"titleShare">() + QStringLiteral("\n") + kMakerWebsite);
    EXPECT_EQ(rec.share->shared[0].second, fr.text<"shareEmailTitle">());
}

TEST(ShareQuendrel, TheDesktopShareWritesANewMail)
{
    PlatformLinkRecorders rec;
    // Clearing the instance makes the share use the production path, which goes through the
    // recording opener.
    ShareService::setInstance(nullptr); // the production share, over the recording opener
    const AppLocalizationsEn en;
    await(shareQuendrel(en.text<"titleShare">(), en.text<"shareEmailTitle">()));
    ASSERT_EQ(rec.opener->external.size(), 1);
    const QUrl mail(rec.opener->external[0]);
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    // The mail query carries the email title and the website.
    EXPECT_TRUE(mail.query(QUrl::FullyDecoded).contains(AppLocalizationsEn().text<"shareEmailTitle">()));
    EXPECT_TRUE(mail.query(QUrl::FullyDecoded).contains(kMakerWebsite));
}

TEST(RateAppUrl, OpensTheReviewFormOfTheStorePage)
{
    // The rating link is the store host with the app page path and the write-review action.
    EXPECT_EQ(rateAppUrl(AppConfig()), kAppStoreHost + QStringLiteral("/app/id684213907?action=write-review"));
}
