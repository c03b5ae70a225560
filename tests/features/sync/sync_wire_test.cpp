/*
 * Checks the sync wire format and the pieces around it: compact JSON encoding, the device record
 * sent with each sync, the stored installation id, and how answer flags, counts, keys and row
 * lists are read. It also covers progress values sent as maps through a port into a provider, and
 * the choice of learner-facing error text. Several tests run on a scratch course database, so
 * database reads and writes, such as the device id stored in local_param, are checked too. Most
 * tests list cases in tables and loop over them; each case checks one encoding or reading rule.
 */
#include "core/clock.h"
#include "core/log.h"
#include "features/sync/sync_progress.h"
#include "features/sync/sync_result.h"
#include "features/sync/sync_answer_rows.h"
#include "features/sync/sync_wire.h"
#include "l10n/app_localizations.h"
#include "support/course_db.h"

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;
using WireTestJson = nlohmann::ordered_json;

// Each case pairs an ordered JSON value with its exact encoding.
TEST(SyncJsonEncode, DropsEmptyValuesAndWritesWholeRealsAsIntegers)
{
    struct Case {
        WireTestJson value;
        std::string encoded;
    };
    const std::vector<Case> cases = {
        {{{"text", ""}, {"real", 3.0}, {"half", 2.5}, {"none", nullptr}, {"list", WireTestJson::array()}, {"obj", WireTestJson::object()}},
         R"j({"real":3,"half":2.5,"obj":{}})j"},
        {{{"l", {nullptr, "", WireTestJson::array(), "a"}}}, R"j({"l":[null,null,null,"a"]})j"},
        {{{"z", 1}, {"a", {{"b", false}, {"c", ""}}}}, R"j({"z":1,"a":{"b":false}})j"},
        {{{"big", 1e300}, {"neg", -4.0}, {"tiny", 0.1}}, R"j({"big":1e+300,"neg":-4,"tiny":0.1})j"},
        {{{"data", WireTestJson::object()}}, R"j({"data":{}})j"},
        {{{"quote", "a\"b\n"}, {"unicode", "é"}}, "{\"quote\":\"a\\\"b\\n\",\"unicode\":\"é\"}"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tolvaJsonEncode(c.value), c.encoded) << c.value.dump();
}

TEST(SyncInfoRecord, WritesItsMembersInOrderAndLeavesOutTheUnknown)
{
    CourseDb course;
    // Three cards with stats and one user card feed the counts read back below.
    course.addCardStat(1, 0);
    course.addCardStat(2, -1000);
    course.addCardStat(3, 1);
    course.exec(QStringLiteral("UPDATE card_stat SET due = 100 WHERE card_id = 3"));
    course.exec(QStringLiteral("UPDATE card_stat SET due = 5000 WHERE card_id = 1"));
    course.exec(QStringLiteral("INSERT INTO user_card (id, en) VALUES (90000001, 'x')"));
    SyncInfoInput input;
    input.email = QStringLiteral("ana@example.com");
    input.uiLocale = QLocale(QStringLiteral("fr_FR"));
    input.course = Course(QStringLiteral("en"));
    // The clock for this record is given by the caller.
    input.nowMs = 1000 * 1000;
    // Device facts come from a callback; here the version is known and the model is not.
    input.deviceFacts = [] { return DeviceFacts{QStringLiteral("17.2"), std::nullopt}; };
    SyncInfo info = await(buildSyncInfo(*course.db, input));

    EXPECT_EQ(info.appName, "tolva_fr_en");
    EXPECT_EQ(info.tolvaVersion, "11.17 (fr-en-lite)");
    EXPECT_TRUE(info.userAgent.startsWith("Quendrel-Qt/12.1.1+36 "));
    EXPECT_TRUE(info.userAgent.endsWith("(iOS 17.2)")) << info.userAgent.toStdString();
    EXPECT_EQ(info.nbCardKnown, 2);
    EXPECT_EQ(info.nbCardToReview, 1);
    EXPECT_EQ(info.nbUserCard, 1);
    EXPECT_TRUE(info.deviceUuid.contains(QRegularExpression("^quendrel-[0-9a-f]+-[0-9a-f]+$"))) << info.deviceUuid.toStdString();
    // Building the record stores the generated device id in local_param.
    EXPECT_EQ(course.localParam("device_uuid"), info.deviceUuid);

    // The sync date is fixed at 0 so the expected encoding is fully known.
    info.lastSyncDate = 0;
    const std::string encoded = tolvaJsonEncode(info.toJson());
    // Members appear in this set order, and the unknown device model is left out.
    const std::string expected = R"j({"userEmail":"ana@example.com","userLanguage":"fr","appName":"tolva_fr_en",)j"
                                 R"j("userAgent":"Quendrel-Qt/12.1.1+36 (iOS 17.2)","tolva_version":"11.17 (fr-en-lite)","lng":"en",)j"
                                 R"j("isLite":true,"build_number":36,"device_capabilities":["FAVOURITE_CARDS"],"device_uuid":")j" +
                                 info.deviceUuid.toStdString() +
                                 R"j(","device_platform":"iOS","device_version":"17.2","lastSyncDate":0,"nbCardKnown":2,)j"
                                 R"j("nbCardToReview":1,"nbUserCard":1})j";
    EXPECT_EQ(encoded, expected);

    // The model is added after the OS version, separated by "; ". With no facts only the platform
    // stays in the parentheses.
    EXPECT_EQ(syncUserAgent(AppConfig{}, {QStringLiteral("17.2"), QStringLiteral("iPhone14,2")}), "Quendrel-Qt/12.1.1+36 (iOS 17.2; iPhone14,2)");
    EXPECT_EQ(syncUserAgent(AppConfig{}, {}), "Quendrel-Qt/12.1.1+36 (iOS)");
    input.course = Course(QStringLiteral("zh"));
    // A throwing facts callback must not fail the build: the version is left empty and a warning
    // is logged.
    input.deviceFacts = []() -> DeviceFacts { throw PlatformError("x", "no device"); };
    LogCapture logs;
    const SyncInfo chinese = await(buildSyncInfo(*course.db, input));
    // A zh course is sent with the code cn.
    EXPECT_EQ(chinese.lng, "cn");
    EXPECT_FALSE(chinese.deviceVersion);
    EXPECT_TRUE(logs.contains("sync", "device info indisponible: PlatformException(x, no device)"));
    EXPECT_EQ(chinese.deviceUuid, info.deviceUuid); // stored once, then reused
}

TEST(SyncInstallationId, PrefersThePreviousApplicationsIdAndSurvivesItsFailure)
{
    // Each case gives a reader of the previous app's id, the id expected, and whether a warning is
    // logged.
    struct Case {
        CordovaUuidReader reader;
        std::optional<QString> expected; // none: a new id
        bool warns;
    };
    const std::vector<Case> cases = {
        {[]() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("CDV-42"); }, QStringLiteral("CDV-42"), false},
        {[]() -> QCoro::Task<std::optional<QString>> { co_return QString(); }, std::nullopt, false},
        {[]() -> QCoro::Task<std::optional<QString>> {
             throw PlatformError("ERR", "locked");
             // The co_return after the throw makes the lambda a coroutine, so the error comes out
             // when the task is awaited, not when it is built.
             co_return std::nullopt;
         },
         std::nullopt, true},
        {nullptr, std::nullopt, false},
    };
    for (const auto &c : cases) {
        CourseDb course;
        LogCapture logs;
        const QString id = await(readInstallationId(*course.db, c.reader));
        if (c.expected)
            EXPECT_EQ(id, *c.expected);
        else
            EXPECT_TRUE(id.startsWith("quendrel-")) << id.toStdString();
        // Whichever id is chosen, it is what local_param holds afterwards.
        EXPECT_EQ(course.localParam("device_uuid"), id);
        EXPECT_EQ(logs.contains("sync", "CDVUUID illisible: PlatformException(ERR, locked)"), c.warns);
    }
}

TEST(SyncInstallationId, AStoredRowWithoutAValueIsReplaced)
{
    // A stored row with a NULL or an empty value counts as no id.
    for (const char *stored : {"NULL", "''"}) {
        SCOPED_TRACE(stored);
        CourseDb course;
        course.exec(QStringLiteral("INSERT INTO local_param (name, value) VALUES ('device_uuid', %1)").arg(QLatin1String(stored)));
        const QString id = await(readInstallationId(*course.db, nullptr));
        EXPECT_TRUE(id.startsWith("quendrel-")) << id.toStdString();
        EXPECT_EQ(course.localParam("device_uuid"), id);
        // A second read returns the id just stored instead of making another one.
        EXPECT_EQ(await(readInstallationId(*course.db, nullptr)), id);
    }
}

TEST(SyncAnswerReading, FlagsCountsAndAddress)
{
    const std::vector<std::pair<WireTestJson, bool>> flags = {
        {{{"f", "0"}}, true},   {{{"f", "false"}}, true}, {{{"f", true}}, true}, {{{"f", 2}}, true},
        {{{"f", 0}}, false},    {{{"f", 0.0}}, false},    {{{"f", false}}, false}, {{{"f", ""}}, false},
        {{{"f", nullptr}}, false}, {WireTestJson::object(), false},
    };
    for (const auto &[answer, set] : flags)
        EXPECT_EQ(syncFlagSet(answer, "f"), set) << answer.dump();

    const WireTestJson counts = {{"a", 12}, {"b", "34"}, {"c", 5.9}, {"d", "x"}, {"e", true}};
    EXPECT_EQ(syncAnswerInt(&counts["a"]), 12);
    EXPECT_EQ(syncAnswerInt(&counts["b"]), 34);
    // A real is cut toward zero, 5.9 giving 5. Numeric strings are parsed, while other strings and
    // booleans give no count.
    EXPECT_EQ(syncAnswerInt(&counts["c"]), 5);
    EXPECT_EQ(syncAnswerInt(&counts["d"]), std::nullopt);
    EXPECT_EQ(syncAnswerInt(&counts["e"]), std::nullopt);

    SyncResult r;
    r.answer = decodeSyncAnswer(QStringLiteral(R"({"syncAllData":1,"uid":123,"data":{"user_card":[1]}})"));
    // syncAllData asks the client to send all its data, not the server.
    EXPECT_TRUE(r.clientShouldSendAllData());
    EXPECT_FALSE(r.serverShouldSendAllData());
    EXPECT_EQ(r.uid(), WireTestJson(123));
    // A user_card list under data counts as user cards received.
    EXPECT_TRUE(r.receivedUserCards());

    ProviderContainer container;
    const QUrl syncUrl = container.read(syncUrlProvider);
    EXPECT_EQ(syncRequestUrl(syncUrl, QStringLiteral("apple")).query(), "authenticationMethod=apple");
    // With no method the URL is returned as is, with no empty query added.
    EXPECT_EQ(syncRequestUrl(syncUrl, std::nullopt), syncUrl);
    EXPECT_TRUE(syncUrl.scheme() == "https" && syncUrl.path() == "/content/appsync");
}

// A key reads the same from the database and from the answer: the rows the device sends, the
// answer's rows it looks up and the own rows it renumbers must agree on it.
TEST(SyncKeyText, TheSameKeyFromARowAndFromTheAnswer)
{
    struct Case {
        SqlValue column;
        WireTestJson member;
        std::optional<QString> text;
    };
    // Each case feeds the same key once as a database value and once as a JSON member; both must
    // give the same text.
    const std::vector<Case> cases = {
        {SqlValue(12), WireTestJson(12), QStringLiteral("12")},
        {SqlValue(12.0), WireTestJson(12.0), QStringLiteral("12")},
        {SqlValue(-3.0), WireTestJson(-3.0), QStringLiteral("-3")},
        {SqlValue(2.5), WireTestJson(2.5), QStringLiteral("2.5")},
        // Beyond the 64-bit integers a whole real keeps its decimal form.
        {SqlValue(0x1p63), WireTestJson(0x1p63), QStringLiteral("9223372036854775808.0")},
        {SqlValue(QStringLiteral("level")), WireTestJson("level"), QStringLiteral("level")},
        {SqlValue(), WireTestJson(), std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(syncKeyText(c.column), c.text) << c.member.dump();
        EXPECT_EQ(syncKeyText(c.member), c.text) << c.member.dump();
    }
}

TEST(SyncRows, ARowGoesWithoutItsEmptyValuesAndTheAnswerCountsItsLists)
{
    // Six columns: an integer, an empty string, a null, a whole real, a blob that is not UTF-8 and
    // a blob that is.
    const SqlRow row(std::make_shared<const QStringList>(QStringList{"id", "note", "gone", "score", "raw", "kept"}),
                     {SqlValue(7), SqlValue(QString()), SqlValue(), SqlValue(3.0), SqlValue(QByteArray("\xff\xfe")), SqlValue(QByteArray("ok"))});
    const std::vector<std::string> names = {"id", "note", "gone", "score", "raw", "kept"};
    std::vector<size_t> unsendable;
    const WireTestJson object = syncRowObject(row, names, [&](size_t column) { unsendable.push_back(column); });
    // The empty string and the null are left out, 3.0 is sent as 3 and the readable blob goes as
    // text.
    EXPECT_EQ(object.dump(), R"({"id":7,"score":3,"kept":"ok"})");
    // The unreadable blob is left out and its column index, 4, is passed to the callback.
    EXPECT_EQ(unsendable, std::vector<size_t>{4});

    const auto answer = decodeSyncAnswer(QStringLiteral(R"({"data":{"user_card":[{"id":1},2],"stat":{},"variable":[]}})"));
    ASSERT_NE(answer, nullptr);
    // Only members that are lists are counted, in wire order, and every element counts, so
    // user_card gives 2 even though one element is a number.
    EXPECT_EQ(syncRowsPerTable(*answer), (std::vector<std::pair<QString, qint64>>{{"user_card", 2}, {"variable", 0}}))
        << "the wire order, lists only";
    EXPECT_EQ(answer->rows(QStringLiteral("user_card"))->size(), 1u) << "rows that are objects";
    // A data member that is not an object gives no tables.
    EXPECT_TRUE(syncRowsPerTable(*decodeSyncAnswer(QStringLiteral("{\"data\":[]}"))).empty());
}

TEST(SyncProgressValue, TravelsAsAMapAndBack)
{
    const SyncProgress p{SyncPhase::installing, 10, std::nullopt, 3, 40, 7};
    // The map form round-trips every field, unknown total included.
    EXPECT_EQ(SyncProgress::fromMap(p.toMap()), p);
    // A map with only a phase fills the rest with zeros and unknowns; phase 1 reads as
    // downloading.
    EXPECT_EQ(SyncProgress::fromMap({{"phase", 1}}), (SyncProgress{SyncPhase::downloading, 0, std::nullopt, 0, std::nullopt, std::nullopt}));
    // A phase number outside the known ones throws a FormatError.
    EXPECT_THROW(SyncProgress::fromMap({{"phase", 4}}), FormatError);
    EXPECT_EQ(p.toString(), "SyncProgress(installing, 10/? o, 3/40 lignes)");

    // Only maps set the provider; the port clears it when the body ends, failed or not.
    ProviderContainer container;
    std::function<QCoro::Task<int>(SyncProgressPort)> body = [](SyncProgressPort port) -> QCoro::Task<int> {
        // A message that is not a map is ignored, so it never reaches the provider.
        port.send(QStringLiteral("not a map"));
        port.send(SyncProgress{SyncPhase::downloading, 5, 9, 0, std::nullopt, std::nullopt}.toMap());
        // The yield lets the provider be seen while the body is still running.
        co_await delay(0);
        co_return 1;
    };
    test::detail::Outcome<int> out;
    auto running = test::detail::settle(withSyncProgressPort<int>(container, body), &out);
    processUntil([&] { return container.read(syncProgressProvider).has_value() || out.done; });
    // The value is checked only if it was seen before the body finished, since the body may end
    // first.
    if (!out.done)
        EXPECT_EQ(container.read(syncProgressProvider)->receivedBytes, 5);
    ASSERT_TRUE(processUntil([&] { return out.done; }));
    processEvents();
    EXPECT_FALSE(container.read(syncProgressProvider).has_value());
}

TEST(SyncErrorText, ChoosesTheLearnersMessage)
{
    const AppLocalizationsEn en;
    const auto fail = [](const char *code) { return std::make_exception_ptr(SyncFailure(code, "m")); };
    // Each failure code maps to one localized message; the wrong-password code gets its own text.
    EXPECT_EQ(syncErrorText(fail("syncKoAuth"), en), en.text<"syncFailWrongPasswordDescription">());
    EXPECT_EQ(syncErrorText(fail("serverUnavailable"), en), en.text<"unavailableErrorMsg">());
    // Network, timeout and server failures all show the network description.
    for (const char *code : {"network", "timeout", "syncKoServer"})
        EXPECT_EQ(syncErrorText(fail(code), en), en.text<"syncFailNetworkDescription">()) << code;
    EXPECT_EQ(syncErrorText(fail("other"), en), en.text<"syncKoMsg">());
    // A format error is shown as a network problem, and a null error falls back to the generic
    // failure text.
    EXPECT_EQ(syncErrorText(std::make_exception_ptr(FormatError("x")), en), en.text<"syncFailNetworkDescription">());
    EXPECT_EQ(syncErrorText(nullptr, en), en.text<"syncKoMsg">());
}
