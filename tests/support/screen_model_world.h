#pragma once

// The world of a screen model's test: a state container put together as the application's is
// (applicationOverrides), over a real course database and a keychain in memory. Make the model
// with `world.container.get()` and read what it wrote back from the database or the keychain.

#include "features/account/credential_store.h"
#include "features/course_database/db_holder.h"
#include "core/state/provider_container.h"
#include "features/device_settings/global_param_store.h"
#include "shell/composition.h"
#include "support/course_db.h"

#include <memory>

namespace tolva::test {

struct ScreenModelWorld {
    CourseDb course;
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    std::shared_ptr<GlobalParamStore> store = std::make_shared<GlobalParamStore>(keychain);
    std::unique_ptr<ProviderContainer> container;

    explicit ScreenModelWorld(std::vector<Override> extra = {})
    {
        auto db = course.db;
        auto kc = keychain;
        // Put together as the application is (the sign-out's web session purge among others).
        std::vector<Override> overrides = applicationOverrides();
        overrides.push_back(appDatabaseProvider.overrideWithValue(course.db));
        overrides.push_back(globalParamStoreProvider.overrideWithValue(store));
        overrides.push_back(credentialStoreProvider.overrideWith([kc](Ref &ref) {
            return std::make_shared<CredentialStore>(ref.watch(settingsRepositoryProvider), kc);
        }));
        for (auto &o : extra)
            overrides.push_back(std::move(o));
        container = std::make_unique<ProviderContainer>(std::move(overrides));
    }
    ~ScreenModelWorld() { container.reset(); }

    std::optional<QString> variable(const QString &name)
    {
        const auto rows = course.select(QStringLiteral("SELECT value FROM variable WHERE name = ?"), {name});
        return rows.empty() ? std::nullopt : rows.front().optText(QStringLiteral("value"));
    }
    void setVariable(const QString &name, const QString &value)
    {
        course.exec(QStringLiteral("INSERT OR REPLACE INTO variable (name, value) VALUES (?, ?)"), {name, value});
    }
    std::optional<QString> keychainItem(const QString &key) const
    {
        const auto found = keychain->items.find(key);
        return found == keychain->items.end() ? std::nullopt : std::optional<QString>(found->second);
    }
};

} // namespace tolva::test
