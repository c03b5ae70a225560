/*
 * Tests GlobalParamStore over an in-memory keychain. It covers how empty values read, how
 * separator-joined identifier sets are checked and extended, how times are stored as epoch
 * milliseconds, and how keychain failures reach callers.
 */
#include "core/errors.h"
#include "features/device_settings/global_param_store.h"
#include "support/qt_test_helpers.h"

#include <gtest/gtest.h>

using namespace tolva;
using test::await;

namespace {
// item() reads the raw keychain entry, so the tests see exactly what was written, including an
// empty string or no entry.
struct Store {
    std::shared_ptr<MemoryKeychain> kc = std::make_shared<MemoryKeychain>();
    GlobalParamStore store{kc};
    std::optional<QString> item(const char *key) const
    {
        auto it = kc->items.find(QString::fromLatin1(key));
        return it == kc->items.end() ? std::nullopt : std::optional<QString>(it->second);
    }
};
} // namespace

// readNonEmpty maps a stored empty string to nullopt while read returns it as is. Clearing the
// account email writes an empty value, so the entry still exists.
TEST(GlobalParamStore, EmptyValuesReadAsNoneButKeepTheirItem)
{
    Store s;
    s.kc->items[QStringLiteral("some_text")] = QString();
    EXPECT_EQ(await(s.store.readNonEmpty(QStringLiteral("some_text"))), std::nullopt);
    EXPECT_EQ(await(s.store.read(QStringLiteral("some_text"))), QString());

    await(s.store.setAccountEmail(QStringLiteral("a@b.c")));
    await(s.store.clearAccountEmail());
    EXPECT_TRUE(await(s.store.hasAccountEmailEntry()));
    EXPECT_EQ(await(s.store.accountEmail()), std::nullopt);
    EXPECT_EQ(s.item("account_email"), QString());
}

// In "a,,b" the empty segment is ignored for membership and an empty id is never a member. Adding
// a known id writes nothing. Adding "c" rewrites the set without the empty segment, giving
// "a,b,c".
TEST(GlobalParamStore, IdentifierSets)
{
    Store s;
    const QString key = QStringLiteral("ids");
    s.kc->items[key] = QStringLiteral("a,,b");
    EXPECT_TRUE(await(s.store.inSet(key, QLatin1Char(','), QStringLiteral("b"))));
    EXPECT_FALSE(await(s.store.inSet(key, QLatin1Char(','), QString())));
    await(s.store.addToSet(key, QLatin1Char(','), QStringLiteral("a")));
    EXPECT_EQ(s.item("ids"), QStringLiteral("a,,b")) << "nothing written for a known id";
    await(s.store.addToSet(key, QLatin1Char(','), QStringLiteral("c")));
    EXPECT_EQ(s.item("ids"), QStringLiteral("a,b,c"));

    // Adding to an absent key writes just the id. Later ids are joined with the given separator.
    await(s.store.addToSet(QStringLiteral("other"), QLatin1Char(';'), QStringLiteral("en-varco")));
    await(s.store.addToSet(QStringLiteral("other"), QLatin1Char(';'), QStringLiteral("es-varco")));
    EXPECT_EQ(s.item("other"), QStringLiteral("en-varco;es-varco"));
    EXPECT_TRUE(await(s.store.inSet(QStringLiteral("other"), QLatin1Char(';'), QStringLiteral("es-varco"))));
}

TEST(GlobalParamStore, TimesAreMillisecondsSinceTheEpoch)
{
    Store s;
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(1765000000123);
    await(s.store.writeTime(QStringLiteral("at"), t));
    EXPECT_EQ(s.item("at"), QStringLiteral("1765000000123"));
    EXPECT_EQ(await(s.store.readTime(QStringLiteral("at"))), t);
    // Any value that is not a plain millisecond count reads as nullopt, as does an absent key.
    for (const char *raw : {"soon", "", "12x"}) {
        s.kc->items[QStringLiteral("at")] = QString::fromLatin1(raw);
        EXPECT_EQ(await(s.store.readTime(QStringLiteral("at"))), std::nullopt) << raw;
    }
    EXPECT_EQ(await(s.store.readTime(QStringLiteral("absent"))), std::nullopt);
}

// A failure set on the keychain makes read and readNonEmpty both throw PlatformError.
TEST(GlobalParamStore, KeychainErrorsReachTheCaller)
{
    Store s;
    s.kc->failure = std::make_pair(QStringLiteral("-25308"), QStringLiteral("interaction not allowed"));
    EXPECT_THROW(await(s.store.read(QStringLiteral("ui_locale"))), PlatformError);
    EXPECT_THROW(await(s.store.readNonEmpty(QStringLiteral("ui_locale"))), PlatformError);
}
