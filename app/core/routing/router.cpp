/*
 * Reduces locations to their path and supplies a fallback router that refuses every navigation and
 * logs its path, so a container without navigation still answers every Router call.
 */
#include "core/routing/router.h"

#include "core/log.h"

namespace tolva {

QString locationPath(const QString &location)
{
    // The query is cut before the fragment: "/learn?mode=a#x" gives "/learn", and a location
    // starting with "?" gives an empty path, which becomes "/".
    QString path = location.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
    // "/learn//" loses both slashes, but "/" alone is kept by the size check.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.isEmpty())
        path = QStringLiteral("/");
    return path;
}

namespace {

class NoRouter final : public Router {
public:
    void go(const QString &location, const QVariant &) override { refuse(location); }
    QCoro::Task<QVariant> push(QString location, QVariant) override
    {
        refuse(location);
        co_return QVariant();
    }
    std::shared_ptr<PageResult> pushPage(const QString &location, const QVariant &) override
    {
        refuse(location);
        // The result is set with an empty QVariant before it is returned, so the caller gets one
        // that has already settled.
        auto result = std::make_shared<PageResult>();
        result->set(QVariant());
        return result;
    }
    bool pop(const QVariant &) override { return false; }
    bool canPop() const override { return false; }
    bool shellOnTop() const override { return false; }
    QString location() const override { return QString(); }
    QString shellPath() const override { return QString(); }
    bool holdsPage(quint64) const override { return false; }

private:
    static void refuse(const QString &location)
    {
        logWarn(QStringLiteral("router"), QStringLiteral("pas de navigation installée: ") + locationPath(location));
    }
};

} // namespace

const Provider<RouterPtr> routerProvider(QStringLiteral("routerProvider"), [](Ref &) -> RouterPtr {
    return std::make_shared<NoRouter>();
});

} // namespace tolva
