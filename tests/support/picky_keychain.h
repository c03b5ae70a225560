#pragma once

// A keychain in memory that refuses writes of the chosen keys, like a keychain that refuses
// an item (or all of them, while locked).

#include "core/errors.h"
#include "core/storage/keychain.h"

#include <QStringList>

namespace tolva::test {

class PickyKeychain final : public Keychain {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override { return inner.read(std::move(key)); }
    QCoro::Task<void> write(QString key, QString value) override
    {
        if (refuseAll || refused.contains(key))
            throw PlatformError(QStringLiteral("-25308"), QStringLiteral("refused"));
        return inner.write(std::move(key), std::move(value));
    }
    QCoro::Task<void> remove(QString key) override { return inner.remove(std::move(key)); }
    QCoro::Task<std::map<QString, QString>> readAll() override { return inner.readAll(); }
    QCoro::Task<void> removeAll() override { return inner.removeAll(); }
    MemoryKeychain inner;
    QStringList refused;
    bool refuseAll = false;
};

} // namespace tolva::test
