#include "core/errors.h"
#include "features/device_settings/global_param_store.h"
#include "support/qt_test_helpers.h"

#include <gtest/gtest.h>

using namespace tolva;
using test::await;

namespace {
struct Store {
    std::shared_ptr<MemoryKeychain> kc = std::make_shared<MemoryKeychain>();
    GlobalParamStore store{kc, isOfferedCourse};
    std::optional<QString> item(const char *key) const
    {
        auto it = kc->items.find(QString::fromLatin1(key));
        return it == kc->items.end() ? std::nullopt : std::optional<QString>(it->second);
    }
};
} // namespace

TEST(GlobalParamStore, CurrentCourseDropsSpecialisationsThatAreNotOffered)
{
    struct Case {
        const char *lang;
        const char *pair;
        Course expected;
    };
    const std::vector<Case> cases{
        {"es", "en:varco", Course(QStringLiteral("es"))},
        {"de", "de:varco", Course(QStringLiteral("de"))},
        {"en", "en:varco", Course(QStringLiteral("en"), kBusinessSpecialization)},
        {"en", "en:Varco", Course(QStringLiteral("en"))},
        {"en", "en:", Course(QStringLiteral("en"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pair);
        Store s;
        s.kc->items = {{QStringLiteral("current_learning_lang"), QString::fromLatin1(c.lang)},
                       {QStringLiteral("current_course_specialization"), QString::fromLatin1(c.pair)}};
        EXPECT_EQ(await(s.store.currentCourse()), c.expected);
    }
    Store none;
    EXPECT_EQ(await(none.store.currentCourse()), std::nullopt);

    Store s;
    await(s.store.setCurrentCourse(Course(QStringLiteral("en"))));
    EXPECT_EQ(s.item("current_course_specialization"), QStringLiteral("en:"));
    EXPECT_EQ(s.item("current_learning_lang"), QStringLiteral("en"));
}

TEST(GlobalParamStore, EmptyValuesReadAsNoneButKeepTheirItem)
{
    Store s;
    s.kc->items[QStringLiteral("ui_locale")] = QString();
    EXPECT_EQ(await(s.store.uiLanguage()), std::nullopt);

    await(s.store.setAccountEmail(QStringLiteral("a@b.c")));
    await(s.store.clearAccountEmail());
    EXPECT_TRUE(await(s.store.hasAccountEmailEntry()));
    EXPECT_EQ(await(s.store.accountEmail()), std::nullopt);
}

TEST(GlobalParamStore, UiByTargetIgnoresWhatIsNotAnObjectOfTexts)
{
    for (const char *raw : {"[\"fr\"]", "{\"en\": 3}", "{not json", ""}) {
        SCOPED_TRACE(raw);
        Store s;
        s.kc->items[QStringLiteral("ui_locale_by_target")] = QString::fromLatin1(raw);
        EXPECT_TRUE(await(s.store.uiByTarget()).empty());
    }

    Store s;
    s.kc->items[QStringLiteral("ui_locale_by_target")] = QStringLiteral(R"({"es":"fr","en":4,"de":"it"})");
    const auto map = await(s.store.uiByTarget());
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map[0].first, QStringLiteral("es"));
    EXPECT_EQ(map[1].first, QStringLiteral("de"));

    await(s.store.setUiForTarget(QStringLiteral("en"), QStringLiteral("pl")));
    EXPECT_EQ(s.item("ui_locale_by_target"), QStringLiteral(R"({"es":"fr","de":"it","en":"pl"})"));
}

TEST(GlobalParamStore, SeedsTheTargetFromTheExplicitLanguageOnce)
{
    Store s;
    await(seedUiForTargetFromExplicit(s.store, QStringLiteral("en")));
    EXPECT_EQ(s.item("ui_locale_by_target"), std::nullopt);

    await(s.store.setUiLanguage(QStringLiteral("fr")));
    await(seedUiForTargetFromExplicit(s.store, QStringLiteral("en")));
    EXPECT_EQ(await(s.store.uiForTarget(QStringLiteral("en"))), QStringLiteral("fr"));

    await(s.store.setUiLanguage(QStringLiteral("de")));
    await(seedUiForTargetFromExplicit(s.store, QStringLiteral("en")));
    EXPECT_EQ(await(s.store.uiForTarget(QStringLiteral("en"))), QStringLiteral("fr"));

    await(s.store.clearUiLanguage());
    EXPECT_EQ(s.item("ui_locale"), QString());
    EXPECT_EQ(s.item("ui_locale_by_target"), QString());
}

TEST(GlobalParamStore, FirstSessionEventIsTakenOnce)
{
    Store s;
    EXPECT_FALSE(await(s.store.takeFirstSessionEvent()));
    await(s.store.armFirstSessionEvent());
    EXPECT_TRUE(await(s.store.takeFirstSessionEvent()));
    EXPECT_FALSE(await(s.store.takeFirstSessionEvent()));
    await(s.store.armFirstSessionEvent());
    EXPECT_EQ(s.item("first_session_event"), QStringLiteral("sent"));
    EXPECT_FALSE(await(s.store.takeFirstSessionEvent()));
}

TEST(GlobalParamStore, IdentifierSets)
{
    Store s;
    s.kc->items[QStringLiteral("tutorial_seen_ids")] = QStringLiteral("a,,b");
    EXPECT_TRUE(await(s.store.tutorialSeen(QStringLiteral("b"))));
    await(s.store.markTutorialSeen(QStringLiteral("a")));
    EXPECT_EQ(s.item("tutorial_seen_ids"), QStringLiteral("a,,b")) << "nothing written for a known id";
    await(s.store.markTutorialSeen(QStringLiteral("c")));
    EXPECT_EQ(s.item("tutorial_seen_ids"), QStringLiteral("a,b,c"));

    await(s.store.markSpecializedNoticeSeen(QStringLiteral("en-varco")));
    await(s.store.markSpecializedNoticeSeen(QStringLiteral("es-varco")));
    EXPECT_EQ(s.item("specialized_notice_seen"), QStringLiteral("en-varco;es-varco"));
    EXPECT_TRUE(await(s.store.specializedNoticeSeen(QStringLiteral("es-varco"))));

    EXPECT_TRUE(await(s.store.markWebviewLocale(QStringLiteral("fr"))));
    EXPECT_FALSE(await(s.store.markWebviewLocale(QStringLiteral("fr"))));
}

TEST(GlobalParamStore, RecordsTimesAndNumbers)
{
    Store s;
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(1765000000123);
    await(s.store.setInstallFirstRunAt(t));
    EXPECT_EQ(s.item("install_first_run_at"), QStringLiteral("1765000000123"));
    EXPECT_EQ(await(s.store.installFirstRunAt()), t);
    s.kc->items[QStringLiteral("review_signal_error_at")] = QStringLiteral("soon");
    EXPECT_EQ(await(s.store.reviewErrorAt()), std::nullopt);

    await(s.store.setTextScale(1.0));
    EXPECT_EQ(s.item("text_scale"), QStringLiteral("1.0"));
    await(s.store.setTextScale(1.15));
    EXPECT_EQ(s.item("text_scale"), QStringLiteral("1.15"));
    EXPECT_EQ(await(s.store.textScale()), 1.15);
    s.kc->items[QStringLiteral("text_scale")] = QStringLiteral("big");
    EXPECT_EQ(await(s.store.textScale()), std::nullopt);

    const PrivacyChoice choice{true, false, true, QDateTime::fromString(QStringLiteral("2026-12-01T10:00:00.250"), Qt::ISODateWithMs)};
    await(s.store.setPrivacyChoice(choice));
    EXPECT_EQ(s.item("privacy_choice"),
              QStringLiteral(R"({"statistics":true,"adMeasurement":false,"adPersonalization":true,"at":"2026-12-01T10:00:00.250","version":1})"));
    EXPECT_EQ(await(s.store.privacyChoice()), choice);
    s.kc->items[QStringLiteral("privacy_choice")] = QStringLiteral("{oops");
    EXPECT_EQ(await(s.store.privacyChoice()), std::nullopt);

    await(s.store.setLegacyImportOutcome(QStringLiteral("tolvaDB_en-lite"), QStringLiteral("imported")));
    EXPECT_EQ(s.item("legacy_tolvadb_import:tolvaDB_en-lite"), QStringLiteral("imported"));
}

TEST(GlobalParamStore, KeychainErrorsReachTheCaller)
{
    Store s;
    s.kc->failure = std::make_pair(QStringLiteral("-25308"), QStringLiteral("interaction not allowed"));
    EXPECT_THROW(await(s.store.uiLanguage()), PlatformError);
}
