#pragma once

// A keychain in memory that answers no call until the test lets it (a Secret Service whose
// keyring waits for the learner to choose a password). Calls made while held complete in order
// at `release()`; `calls` counts the calls that reached it.

#include "core/storage/keychain.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <memory>

namespace tolva::test {

class HeldKeychain final : public Keychain {
public:
    HeldKeychain() { _gate->start(); }
    ~HeldKeychain() override { release(); }

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        co_await pass();
        co_return co_await inner.read(key);
    }
    QCoro::Task<void> write(QString key, QString value) override
    {
        co_await pass();
        co_await inner.write(key, value);
    }
    QCoro::Task<void> remove(QString key) override
    {
        co_await pass();
        co_await inner.remove(key);
    }
    QCoro::Task<std::map<QString, QString>> readAll() override
    {
        co_await pass();
        co_return co_await inner.readAll();
    }
    QCoro::Task<void> removeAll() override
    {
        co_await pass();
        co_await inner.removeAll();
    }

    void release()
    {
        if (!_gate->future().isFinished())
            _gate->finish();
    }

    MemoryKeychain inner;
    int calls = 0;

private:
    QCoro::Task<void> pass()
    {
        ++calls;
        QFuture<void> open = _gate->future();
        if (!open.isFinished())
            co_await open;
    }

    std::shared_ptr<QPromise<void>> _gate = std::make_shared<QPromise<void>>();
};

} // namespace tolva::test
