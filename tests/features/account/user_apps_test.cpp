/*
 * Exercises the client for an account's course list and the sign-in decisions built on it.
 * UserAppsFetchTest runs a local content store that records each request and answers with a canned
 * status and body. fetchUserApps posts the credentials to it, and failureOf turns an expected
 * throw into a UserAppsFailure the test can inspect. The parse tests call parseUserApps directly,
 * then feed its list to decideLoginTarget, the specialised-app detection and notice, and
 * mother-tongue inference. The last test checks how notice marks are kept in the device parameter
 * store.
 */
#include "features/device_settings/global_param_store.h"
#include "core/clock.h"
#include "features/languages/login_target_decision.h"
#include "features/languages/professional_course_notice.h"
#include "features/account/professional_courses.h"
#include "features/account/user_apps.h"
#include "support/local_content_store.h"
#include "support/qt_test_helpers.h"

#include "core/log.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <limits>

using namespace tolva;

namespace {

// Builds an expected entry from the language, the optional source language and the optional
// specialisation, in that order, so it compares field by field with what the parser returns.
UserApp userAppOf(QString lng, std::optional<QString> source = std::nullopt, std::optional<QString> spec = std::nullopt)
{
    return UserApp{std::move(lng), std::move(source), std::move(spec)};
}

class UserAppsFetchTest : public ::testing::Test {
protected:
    // The store must be listening before any test reads its baseUrl; ASSERT ends the test at once
    // if the port cannot be bound.
    void SetUp() override { ASSERT_TRUE(server.listen()); }
    // One test installs fake timers as the global instance; clearing it here also runs when that
    // test fails midway, so later tests get real timers.
    void TearDown() override { Timers::setInstance(nullptr); }

    // Awaits a fetch that must throw and returns the UserAppsFailure it threw. If the fetch
    // resolves, it records a failure and returns an empty failure of kind other with auth false,
    // so the caller's own checks still run and fail visibly.
    UserAppsFailure failureOf(std::optional<QString> method = std::nullopt)
    {
        try {
            test::await(fetchUserApps(std::move(method), email, password, server.baseUrl()));
        } catch (const UserAppsFailure &f) {
            return f;
        }
        ADD_FAILURE() << "no failure";
        return UserAppsFailure(QString(), false, UserAppsFailureKind::other);
    }

    test::LocalContentStore server;
    // The plus and at sign must come out percent-encoded in the form body. The space and ampersand
    // in the password show up later in the form-encoded and Basic forms that the excerpt redaction
    // must catch.
    const QString email = QStringLiteral("Lea.Martin+fr@example.org");
    const QString password = QStringLiteral("s3cret pass&word");
};

} // namespace

TEST_F(UserAppsFetchTest, SendsTheCredentialsAndReadsTheList)
{
    // Only two of the four entries are well-formed objects: the bare string is dropped, and an
    // entry whose lng is a number is still kept.
    server.setResponse("/content/getUserAppsInfo",
                       {200, R"J({"apps":[{"lng":"cn","version":"11.2 (fr-cn-lite)","name":"tolva_fr_cn-lite"},
                                         {"lng":"en","version":"(fr-en)","name":"tolva_en-varco"},
                                         "skipped",
                                         {"lng":3,"name":"tolva_en-ketra"}]})J"});
    // With the "apple" method, three apps come back, not four, so the string entry alone is
    // dropped.
    const auto apps = test::await(fetchUserApps(QStringLiteral("apple"), email, password, server.baseUrl()));
    ASSERT_EQ(apps.size(), 3);
    // The source comes from the pair in the version's parentheses ("fr-cn-lite" gives fr), and
    // "cn" is read as course zh.
    EXPECT_EQ(apps[0], userAppOf("cn", "fr"));
    EXPECT_EQ(apps[0].course(), Course("zh"));
    // The specialisation is taken from the name after the language prefix ("tolva_en-varco" gives
    // varco).
    EXPECT_EQ(apps[1], userAppOf("en", "fr", "varco"));
    EXPECT_EQ(apps[1].course(), Course("en", "varco"));
    // The numeric lng 3 becomes the text "3"; with no version there is no source.
    EXPECT_EQ(apps[2], userAppOf("3", std::nullopt, "ketra"));
    EXPECT_EQ(apps[2].course(), Course("3")) << "a specialisation not offered gives the general course";

    ASSERT_EQ(server.requests().size(), 1u);
    const auto &request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    // The method travels only in the query string. The form body carries only the account, and the
    // password appears nowhere but the Basic authorization header.
    EXPECT_EQ(request.target, "/content/getUserAppsInfo?authenticationMethod=apple");
    // The plus sign becomes %2B and the at sign %40; the password is absent from the body.
    EXPECT_EQ(request.body, "account=Lea.Martin%2Bfr%40example.org");
    EXPECT_EQ(request.header("authorization"), "Basic " + (email + ":" + password).toUtf8().toBase64());
    EXPECT_EQ(request.header("accept"), "application/json");
}

TEST_F(UserAppsFetchTest, MethodQueryAndAnswersOfOtherShapes)
{
    struct Case {
        std::optional<QString> method;
        QByteArray target;
        int status;
        QByteArray body;
    };
    // No method and "email" both give a query with nothing after the question mark, while "google"
    // is sent as "fb". Apps given as an object, a top-level array and a 404 page each yield an
    // empty list, not a failure.
    const Case cases[] = {
        {std::nullopt, "/content/getUserAppsInfo?", 200, R"({"apps":{}})"},
        {QStringLiteral("email"), "/content/getUserAppsInfo?", 200, R"([1,2])"},
        {QStringLiteral("google"), "/content/getUserAppsInfo?authenticationMethod=fb", 404, "not here"},
    };
    for (const auto &k : cases) {
        // Each case must see exactly one request of its own, so earlier cases' requests are
        // dropped first.
        server.clearRequests();
        server.setResponse("/content/getUserAppsInfo", {k.status, k.body});
        EXPECT_TRUE(test::await(fetchUserApps(k.method, email, password, server.baseUrl())).isEmpty()) << k.body.constData();
        ASSERT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(server.requests().front().target, k.target);
    }
}

TEST_F(UserAppsFetchTest, RefusedCredentialsAreAuthFailuresWithoutBody)
{
    // Both refusal statuses count as authentication failures of kind http.
    for (int status : {401, 403}) {
        // The page echoes the e-mail so the test can show that nothing of a refused request's body
        // is kept.
        server.setResponse("/content/getUserAppsInfo", {status, "<p>no " + email.toUtf8() + "</p>"});
        const auto f = failureOf();
        EXPECT_TRUE(f.auth());
        EXPECT_EQ(f.kind(), UserAppsFailureKind::http);
        EXPECT_EQ(f.status(), status);
        // The message holds only the status; text() prefixes it with the type name, so neither can
        // carry credentials.
        EXPECT_EQ(f.message(), QStringLiteral("HTTP %1").arg(status));
        EXPECT_EQ(f.text(), QStringLiteral("UserAppsFailure: HTTP %1").arg(status));
        EXPECT_FALSE(f.bodyExcerpt());
    }
}

TEST_F(UserAppsFetchTest, ServerErrorsKeepARedactedExcerpt)
{
    // The address appears upper-cased, and a second one percent-encoded. Both are replaced by a
    // marker, the style block and tags are dropped, and the run of spaces in "Bad   gateway"
    // collapses to one.
    server.setResponse("/content/getUserAppsInfo",
                       {502, "<html><style>p{}</style><body><h1>Bad   gateway</h1> for " + email.toUpper().toUtf8() +
                                 " and bob%40mail.fr</body></html>"});
    // A 502 is a server error, not a refusal, so auth() is false and a redacted excerpt is kept.
    auto f = failureOf();
    EXPECT_FALSE(f.auth());
    EXPECT_EQ(f.status(), 502);
    EXPECT_EQ(f.bodyExcerpt(), QStringLiteral("Bad gateway for <email> and <email>"));

    // A page that echoes a secret in any form gives no excerpt at all.
    const QString token = QString::fromLatin1((email + ":" + password).toUtf8().toBase64());
    // The password raw, form-encoded (space as plus, ampersand as %26), and inside the header
    // token: each alone must suppress the excerpt.
    for (const QString &leak : {password, QStringLiteral("s3cret+pass%26word"), token}) {
        server.setResponse("/content/getUserAppsInfo", {500, "<p>debug: " + leak.toUtf8() + "</p>"});
        f = failureOf();
        EXPECT_EQ(f.status(), 500);
        EXPECT_FALSE(f.bodyExcerpt()) << leak.toStdString();
    }
}

TEST_F(UserAppsFetchTest, InvalidJsonIsUnreadable)
{
    // A body cut off inside the array is unreadable, not an HTTP failure; the 200 status is not
    // reported, so status() is empty.
    server.setResponse("/content/getUserAppsInfo", {200, "{\"apps\": [oops"});
    const auto f = failureOf();
    EXPECT_EQ(f.kind(), UserAppsFailureKind::unreadable);
    EXPECT_FALSE(f.auth());
    EXPECT_FALSE(f.status());
}

// A member nested a million levels deep: once written back as text it took the process down.
TEST(UserAppsParse, AnAnswerNestedPastAnyRealOneIsUnreadable)
{
    // The version value holds a million nested arrays; the parser must reject it with FormatError
    // rather than build it.
    const QString deep = QStringLiteral("{\"apps\": [{\"lng\": \"es\", \"version\": ") + QString(1'000'000, QLatin1Char('[')) +
                         QString(1'000'000, QLatin1Char(']')) + QStringLiteral("}]}");
    EXPECT_EQ(captureError([&] { parseUserApps(deep); }).typeName, QStringLiteral("FormatError"));
    // Real answers, brackets inside texts included, are read as before.
    const auto apps = parseUserApps(QStringLiteral("{\"apps\": [{\"lng\": \"es\", \"version\": \"[[[[ (fr-es)\", \"x\": [[[1]]]}]}"));
    ASSERT_EQ(apps.size(), 1);
    EXPECT_EQ(apps.front().lng, QStringLiteral("es"));
    EXPECT_EQ(apps.front().source, QStringLiteral("fr"));
}

// What a sign-in does with the list: read it, decide the course, find the specialised ones.
// 64,000 entries, each a course of its own, once took seconds on the UI thread; they cost about
// what as many entries of a few courses cost.
TEST(UserAppsParse, ALongListCostsInProportionToItsLength)
{
    // Both lists have this many entries. Each code is padded to five digits, so the two bodies
    // have the same byte length and only the number of distinct courses differs.
    static constexpr int kEntries = 64'000;
    const auto list = [](bool distinct) {
        QString body = QStringLiteral("{\"apps\": [");
        for (int i = 0; i < kEntries; ++i) {
            // With distinct false, i % 3 yields only three codes (l00000, l00001, l00002), so the
            // list names three courses and three specialisations.
            const QString n = QStringLiteral("%1").arg(distinct ? i : i % 3, 5, 10, QLatin1Char('0'));
            body += QStringLiteral("{\"lng\":\"l%1\",\"name\":\"tolva_en-s%1\"},").arg(n);
        }
        // Drops the trailing comma left by the last entry so the array stays valid JSON.
        body.chop(1);
        return body + QStringLiteral("]}");
    };
    // Times the full sign-in path: parse, decide with current course en, detect specialised apps,
    // find unserved ones. It keeps the fastest of three runs to damp scheduling noise and writes
    // the number of courses offered to owned.
    const auto cost = [](const QString &body, qsizetype *owned) {
        qint64 best = std::numeric_limits<qint64>::max();
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer timer;
            timer.start();
            const QList<UserApp> apps = parseUserApps(body);
            // No entry's language is en, so the decision must be AskTarget; std::get below throws
            // if any other alternative is returned.
            const LoginTargetDecision decision = decideLoginTarget(apps, Course("en"), false, {});
            const SpecializedAppsInfo special = detectSpecializedApps(apps);
            unservedSpecializedApps(apps);
            best = std::min(best, timer.nsecsElapsed());
            EXPECT_EQ(apps.size(), kEntries);
            *owned = std::get<AskTarget>(decision).courses.size();
            // Every course carries its own specialisation s<n>, so the detected codes match the
            // owned courses one for one.
            EXPECT_EQ(special.codes.size(), *owned);
        }
        return best;
    };
    qsizetype few = 0, many = 0;
    const qint64 baseline = cost(list(false), &few);
    const qint64 distinct = cost(list(true), &many);
    EXPECT_EQ(few, 3);
    EXPECT_EQ(many, kEntries);
    // Distinct courses cost more per entry (each one a choice to build), about 5 to 8 times on
    // a loaded machine; a cost that grows with the square of the list was over 100 times.
    EXPECT_LT(double(distinct) / double(baseline), 30.0) << distinct << " ns against " << baseline << " ns";
}

// No course list comes near a megabyte: a larger answer is refused, and said so, not read.
TEST_F(UserAppsFetchTest, AnAnswerLargerThanACourseListIsRefused)
{
    // Each entry is 13 bytes. The first body has floor(max/13)+1 entries, so the entries alone
    // exceed kUserAppsMaxBytes before the wrapper is added.
    const QByteArray entry = R"({"lng":"es"},)";
    QByteArray body = "{\"apps\": [" + entry.repeated(int(kUserAppsMaxBytes / entry.size()) + 1);
    body.chop(1);
    body += "]}";
    server.setResponse("/content/getUserAppsInfo", {200, body});
    // Captures log output so the refusal can be shown to be logged exactly once under the "sync"
    // tag.
    LogCapture log;
    const auto f = failureOf();
    EXPECT_EQ(f.kind(), UserAppsFailureKind::unreadable);
    EXPECT_FALSE(f.auth());
    EXPECT_EQ(log.withTag(QStringLiteral("sync")).size(), 1u);

    // A long list within the limit is read.
    body = "{\"apps\": [" + entry.repeated(int(kUserAppsMaxBytes / entry.size()) - 1);
    body.chop(1);
    body += "]}";
    server.setResponse("/content/getUserAppsInfo", {200, body});
    EXPECT_EQ(test::await(fetchUserApps(std::nullopt, email, password, server.baseUrl())).size(),
              kUserAppsMaxBytes / entry.size() - 1);
}

TEST_F(UserAppsFetchTest, TimeOutAndConnectionFailures)
{
    // Fake timers let the test step the request timeout by hand instead of waiting for it.
    auto timers = std::make_shared<FakeTimers>();
    Timers::setInstance(timers);
    // The store accepts the request but holds its answer, so only the timeout can end the fetch.
    server.setHold(true);
    test::detail::Outcome<QList<UserApp>> out;
    // Starts the fetch without awaiting it and records its outcome in out. The runner must stay
    // alive until the outcome is set.
    auto runner = test::detail::settle(fetchUserApps(std::nullopt, email, password, server.baseUrl()), &out);
    // The timeout is started only once the request is under way, so time is advanced only after
    // the store has seen it.
    ASSERT_TRUE(test::processUntil([&] { return server.requests().size() == 1; }));
    // One millisecond short of 20000 leaves the fetch pending; the next single millisecond ends
    // it.
    timers->advance(19999);
    test::processEvents();
    EXPECT_FALSE(out.done);
    timers->advance(1);
    ASSERT_TRUE(test::processUntil([&] { return out.done; }));
    try {
        // The stored error is rethrown so its type and kind can be checked; the timeout message
        // must not contain the password.
        std::rethrow_exception(out.error);
    } catch (const UserAppsFailure &f) {
        EXPECT_EQ(f.kind(), UserAppsFailureKind::timeout);
        EXPECT_FALSE(f.message().contains(password));
    }

    server.setHold(false);
    // With connections refused, the failure is of kind socket, and its text must not contain the
    // password either.
    server.setRefuse(true);
    const auto f = failureOf();
    EXPECT_EQ(f.kind(), UserAppsFailureKind::socket);
    EXPECT_FALSE(f.text().contains(password));
}

TEST(UserAppsParse, DiagnosticBodyStart)
{
    const QString email = QStringLiteral("a.b@c.org");
    // The script element and its content are dropped even with upper-case and a space before the
    // closing bracket. Line breaks and runs of spaces collapse to single spaces, and the ends are
    // trimmed.
    EXPECT_EQ(diagnosticBodyStart(QStringLiteral("<SCRIPT type=x>var a=1;\n</script >  Hello\n\n <b>world</b>"), email, {}),
              QStringLiteral("Hello world"));
    // The account address matches regardless of case and percent-encoding; any other address is
    // masked as well.
    EXPECT_EQ(diagnosticBodyStart(QStringLiteral("user A.B%40C.ORG (x@y.z) failed"), email, {}),
              QStringLiteral("user <email> (<email>) failed"));
    // A body that is empty once tags and whitespace are gone gives no excerpt.
    EXPECT_FALSE(diagnosticBodyStart(QStringLiteral("<p> \n </p>"), email, {}));
    // A listed secret anywhere in the text suppresses the excerpt entirely.
    EXPECT_FALSE(diagnosticBodyStart(QStringLiteral("pw=hunter2"), email, {QString(), QStringLiteral("hunter2")}));
    // 300 characters are cut to 199, and an ellipsis makes the result 200.
    EXPECT_EQ(diagnosticBodyStart(QString(300, QLatin1Char('x')), email, {QString()}), QString(199, QLatin1Char('x')) + QChar(0x2026));
    // A character outside the basic plane across the cut is left out whole, not halved.
    EXPECT_EQ(diagnosticBodyStart(QString(198, QLatin1Char('x')) + QStringLiteral("\U0001F600 and more"), email, {}),
              QString(198, QLatin1Char('x')) + QChar(0x2026));
}

TEST(LoginTarget, Decisions)
{
    // The general courses and two specialised English courses that the expected decisions name.
    const Course en("en"), es("es"), zh("zh"), enVarco("en", "varco"), enSanvo("en", "sanvo");
    struct Case {
        const char *name;
        QList<UserApp> apps;
        Course current;
        bool keep;
        QSet<QString> hidden;
        LoginTargetDecision expected;
    };
    // Each case gives the owned apps, the current course, whether the stored language keeps it,
    // the hidden languages and the expected decision. For example, two es entries give one choice
    // with the first one's source fr, and a source equal to the target (en-en) is replaced by the
    // account's other source de.
    const QList<Case> cases{
        {"a stored language keeps the course", {userAppOf("es")}, en, true, {}, KeepCurrentTarget{}},
        {"nothing owned", {userAppOf(""), userAppOf("")}, en, false, {}, KeepCurrentTarget{}},
        {"only hidden languages", {userAppOf("pl", "fr")}, en, false, {"pl"}, KeepCurrentTarget{}},
        {"the one owned is current", {userAppOf("en", "fr")}, en, false, {}, KeepCurrentTarget{}},
        {"one other course", {userAppOf("cn")}, en, false, {}, AutoSwitchTarget{zh, std::nullopt}},
        {"own pair fr-en", {userAppOf("en", "fr")}, es, false, {}, AutoSwitchTarget{en, "fr"}},
        {"pair en-en takes the account source",
         {userAppOf("en", "en"), userAppOf("es", "de")},
         en,
         false,
         {},
         AskTarget{{OwnedCourse{en, "de"}, OwnedCourse{es, "de"}}}},
        {"first entry of a course wins",
         {userAppOf("es", "fr"), userAppOf("es", "it"), userAppOf("en", "fr", "varco")},
         en,
         false,
         {},
         AskTarget{{OwnedCourse{es, "fr"}, OwnedCourse{enVarco, "fr"}}}},
        {"an account source the specialised course does not offer",
         {userAppOf("es", "pl"), userAppOf("en", std::nullopt, "sanvo")},
         es,
         false,
         {},
         AskTarget{{OwnedCourse{es, "pl"}, OwnedCourse{enSanvo, std::nullopt}}}},
        {"a specialisation not offered is the general course", {userAppOf("en", std::nullopt, "ketra")}, es, false, {},
         AutoSwitchTarget{en, std::nullopt}},
    };
    // Decisions are variants compared with ==; the case name identifies a failing row.
    for (const auto &k : cases)
        EXPECT_TRUE(decideLoginTarget(k.apps, k.current, k.keep, k.hidden) == k.expected) << k.name;
}

TEST(SpecializedApps, DetectionAndLabels)
{
    // A general en entry next to specialised ones is what makes the set mixed.
    const QList<UserApp> mixed{userAppOf("en"), userAppOf("en", std::nullopt, "varco"), userAppOf("en", std::nullopt, "ketra"),
                               userAppOf("es", std::nullopt, "varco")};
    // Codes and languages are sorted and comma-joined, so ketra comes before varco and en before
    // es.
    EXPECT_EQ(detectSpecializedApps(mixed).toString(), QStringLiteral("SpecializedAppsInfo(ketra,varco on en,es, mixed=true)"));
    // varco is offered by this app, so only ketra is left unserved, on en alone.
    EXPECT_EQ(unservedSpecializedApps(mixed).toString(), QStringLiteral("SpecializedAppsInfo(ketra on en, mixed=true)"));
    const QList<UserApp> onlySpecial{userAppOf("en", std::nullopt, "varco")};
    EXPECT_FALSE(detectSpecializedApps(onlySpecial).mixed);
    // Every specialisation here is served, so there is nothing to report.
    EXPECT_EQ(unservedSpecializedApps(onlySpecial), SpecializedAppsInfo::none);
    EXPECT_EQ(SpecializedAppsInfo::none.toString(), QStringLiteral("SpecializedAppsInfo.none"));

    const AppLocalizationsFr fr;
    // ketra gets a fixed label; sanvo-2 and varco use the localised medical and business templates
    // filled with the language's long name.
    EXPECT_EQ(specializedAppLabel(fr, QStringLiteral("ketra"), QStringLiteral("en")), QStringLiteral("Quendrel KETRA"));
    EXPECT_EQ(specializedAppLabel(fr, QStringLiteral("sanvo-2"), QStringLiteral("en")), fr.text<"specializedTypeMedical">(fr.text<"lngNameLong_en">()));
    EXPECT_EQ(specializedAppLabel(fr, QStringLiteral("varco"), QStringLiteral("es")), fr.text<"specializedTypeBusiness">(fr.text<"lngNameLong_es">()));
}

TEST(SpecializedApps, InPlaceCourse)
{
    // The course comes from a course name such as "en-ketra-lite", or, when no name is given, from
    // a database file name. The "-lite" or "tolvaDB_" wrapping is removed, and a dashed
    // specialisation such as "med-pro" is kept whole.
    EXPECT_EQ(inPlaceCourseNotice(QStringLiteral("en-ketra-lite"), {}), (InPlaceCourse{"en", "ketra"}));
    EXPECT_EQ(inPlaceCourseNotice(std::nullopt, {QStringLiteral("tolvaDB_es-med-pro")}), (InPlaceCourse{"es", "med-pro"}));
    // varco is offered in this app, so no notice is needed; a name with no specialisation gives
    // none either.
    EXPECT_FALSE(inPlaceCourseNotice(QStringLiteral("en-varco-lite"), {})) << "offered here";
    EXPECT_FALSE(inPlaceCourseNotice(QStringLiteral("en-lite"), {}));
    EXPECT_FALSE(inPlaceCourseNotice(std::nullopt, {}));
}

TEST(SpecializedApps, NoticeShowsOnceAndOffersSupport)
{
    // The host always reports itself mounted, and its dialog counts calls and answers true. seen
    // and mark keep keys in a local list that stands for device storage.
    ProviderContainer c;
    QStringList seenKeys;
    int dialogs = 0;
    NoticeHost host;
    host.mounted = [] { return true; };
    host.dialog = [&dialogs](QString, QString, QString, QString) -> QCoro::Task<std::optional<bool>> {
        ++dialogs;
        co_return true;
    };
    NoticeSeen seen = [&seenKeys](QString key) -> QCoro::Task<bool> { co_return seenKeys.contains(key); };
    NoticeMark mark = [&seenKeys](QString key) -> QCoro::Task<void> {
        seenKeys << key;
        co_return;
    };
    // Both specialisations are unserved; the notice key is their sorted codes joined by a comma.
    const auto info = unservedSpecializedApps({userAppOf("en", std::nullopt, "ketra"), userAppOf("en", std::nullopt, "zeta")});
    EXPECT_TRUE(test::await(showSpecializedAppNotice(host, &c, info, seen, mark)));
    // The key marked by the first call makes the second one show nothing.
    EXPECT_FALSE(test::await(showSpecializedAppNotice(host, &c, info, seen, mark))) << "a second sign-in";
    EXPECT_EQ(seenKeys, QStringList{"ketra,zeta"});
    EXPECT_EQ(dialogs, 1);
    // With nothing unserved, no dialog is shown and the result is false.
    EXPECT_FALSE(test::await(showSpecializedAppNotice(host, &c, SpecializedAppsInfo::none, seen, mark)));
}

TEST(MotherTongue, Inference)
{
    // en and fr tie at 3; with the device language de, the first entry of the tie wins.
    const std::vector<std::pair<QString, int>> counts{{"en", 3}, {"fr", 3}, {"es", 1}};
    EXPECT_EQ(inferMotherTongue(counts, QStringLiteral("de")), QStringLiteral("en"));
    // The device language is never inferred as the mother tongue, so en is skipped and fr follows.
    EXPECT_EQ(inferMotherTongue(counts, QStringLiteral("en")), QStringLiteral("fr"));
    EXPECT_FALSE(inferMotherTongue({}, QStringLiteral("en")));
    // An empty list, or counts that are all zero, infer nothing.
    EXPECT_FALSE(inferMotherTongue({{"fr", 0}}, QStringLiteral("en")));
}

TEST(ProfessionalCourseNotice, ShownNoticesAreOneSemicolonSeparatedDeviceItem)
{
    // The in-memory keychain backs the parameter store, so the test can read the raw stored item.
    const auto kc = std::make_shared<MemoryKeychain>();
    const auto store = std::make_shared<GlobalParamStore>(kc);
    const NoticeSeen seen = deviceNoticeSeen(store);
    const NoticeMark mark = deviceNoticeMark(store);
    EXPECT_FALSE(test::await(seen(QStringLiteral("en-varco"))));
    test::await(mark(QStringLiteral("en-varco")));
    test::await(mark(QStringLiteral("es-varco")));
    // Marking a key again adds nothing: the item keeps first-mark order, joined by semicolons,
    // under one key.
    test::await(mark(QStringLiteral("en-varco")));
    EXPECT_EQ(kc->items[QStringLiteral("specialized_notice_seen")], QStringLiteral("en-varco;es-varco"));
    EXPECT_TRUE(test::await(seen(QStringLiteral("es-varco"))));
}
