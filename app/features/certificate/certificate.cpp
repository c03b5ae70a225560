/*
 * Gathers the learner's certificate figures and sends them to the utility server, either as a
 * preview URL query or as a form-encoded e-mail request. CertificateRepository reads the stored
 * name, settings variables and statistics, and buildParams awaits them one after another into a
 * CertificateParams. Its toFields gives the ordered form that both previewUri and
 * sendCertificateEmail use. The name lives in a user_variable row, exposed to the screens by
 * savedCertificateNameProvider.
 */
#include "features/certificate/certificate.h"

#include "core/clock.h"
#include "core/database/db_holder.h"
#include "core/storage/settings_repository.h"
#include "features/progress/stats_repository.h"

#include <QStringList>

#include <cmath>

namespace tolva {

namespace {
// The user_variable row name under which the full name is read and written.
const QString kCertificateNameKey = QStringLiteral("fullname");

// Rounds halves away from zero, so 12.5 seconds gives 13 and 12.4 gives 12.
qint64 certificateRounded(double value)
{
    return qint64(std::llround(value));
}
} // namespace

HttpForm CertificateParams::toFields() const
{
    return {
        {QStringLiteral("name"), name},
        {QStringLiteral("email_address"), email},
        {QStringLiteral("original"), original},
        {QStringLiteral("translation"), translation},
        {QStringLiteral("cards_known"), QString::number(cardsKnown)},
        {QStringLiteral("cards_memorized"), QString::number(cardsMemorized)},
        {QStringLiteral("since"), since},
        {QStringLiteral("app_time"), QString::number(appTime)},
        {QStringLiteral("review_time"), QString::number(reviewTime)},
        {QStringLiteral("app_usages"), QString::number(appUsages)},
    };
}

// Appends the preview path to the server URL's own path, then builds the query by hand: each value
// is percent-encoded, so a '&' or '=' in a name cannot split a field, and StrictMode keeps that
// encoding as given. Example: name "Ana B" gives name=Ana%20B.
QUrl CertificateParams::previewUri(const QString &utilityServerUrl) const
{
    QUrl url(utilityServerUrl);
    url.setPath(url.path() + kCertificatePreviewPath);
    QStringList parts;
    for (const auto &[key, value] : toFields())
        parts.push_back(key + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value)));
    url.setQuery(parts.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

// Upper-cases only the first character: "english" gives "English"; an empty label is returned
// unchanged.
QString certificateLanguageName(const QString &label)
{
    if (label.isEmpty())
        return label;
    return label.left(1).toUpper() + label.mid(1);
}

CertificateRepository::CertificateRepository(AppDatabasePtr db, std::shared_ptr<StatsRepository> stats)
    : _db(std::move(db))
    , _stats(std::move(stats))
{
}

// No row, a NULL value and an empty text all give nullopt, so callers need test only for presence.
QCoro::Task<std::optional<QString>> CertificateRepository::savedFullName() const
{
    auto query = _db->customSelect(QStringLiteral("SELECT value FROM user_variable WHERE name = ?"), kCertificateNameKey);
    const SqlRows rows = co_await std::move(query);
    if (rows.empty())
        co_return std::nullopt;
    const auto value = rows.front().at(0).toOptionalText();
    if (!value || value->isEmpty())
        co_return std::nullopt;
    co_return value;
}

// Insert-or-ignore then update acts as an upsert: the first creates the row when missing, the
// second overwrites an existing one, and both carry the same timestamp.
QCoro::Task<void> CertificateRepository::saveFullName(QString name) const
{
    const qint64 now = Clock::instance().now().toMSecsSinceEpoch();
    auto inserting = _db->customStatement(QStringLiteral("INSERT OR IGNORE INTO user_variable (name, value, last_modified_date) VALUES (?, ?, ?)"),
                                          kCertificateNameKey, name, now);
    co_await std::move(inserting);
    auto updating = _db->customStatement(QStringLiteral("UPDATE user_variable SET value = ?, last_modified_date = ? WHERE name = ?"), name, now,
                                         kCertificateNameKey);
    co_await std::move(updating);
}

QCoro::Task<CertificateParams> CertificateRepository::buildParams(QString email, QString name, QString original, QString translation) const
{
    const SettingsRepository settings(_db);
    CertificateParams p;
    p.name = name;
    p.email = email;
    p.original = original;
    p.translation = translation;
    auto since = settings.getVariable(settings_keys::firstRunTime);
    p.since = (co_await std::move(since)).value_or(QString());
    auto usages = settings.getVariable(settings_keys::totalAppUsages);
    const auto usagesText = co_await std::move(usages);
    bool ok = false;
    // Surrounding spaces are trimmed before parsing; a missing or unparsable count, such as "12a",
    // becomes 0.
    const qint64 parsedUsages = usagesText ? usagesText->trimmed().toLongLong(&ok) : 0;
    p.appUsages = ok ? parsedUsages : 0;
    auto appTime = settings.getVariable(settings_keys::totalAppTime);
    const auto appTimeText = co_await std::move(appTime);
    ok = false;
    const double parsedAppTime = appTimeText ? appTimeText->trimmed().toDouble(&ok) : 0;
    // A value that fails to parse or is not finite counts as no stored time.
    const double storedAppTime = ok && std::isfinite(parsedAppTime) ? parsedAppTime : 0;
    auto review = _stats->totalReviewTime();
    const double reviewTime = co_await std::move(review);
    p.reviewTime = certificateRounded(reviewTime);
    // The time in the application is never less than the time spent answering.
    p.appTime = reviewTime > storedAppTime ? p.reviewTime : certificateRounded(storedAppTime);
    auto known = _stats->nbCardKnown();
    p.cardsKnown = co_await std::move(known);
    auto mature = _stats->nbCardMature();
    p.cardsMemorized = co_await std::move(mature);
    co_return p;
}

// Built from the database and statistics repository providers it watches.
const Provider<std::shared_ptr<CertificateRepository>> certificateRepositoryProvider(QStringLiteral("certificateRepositoryProvider"), [](Ref &ref) {
    return std::make_shared<CertificateRepository>(ref.watch(appDatabaseProvider), ref.watch(statsRepositoryProvider));
});

const FutureProvider<std::optional<QString>> savedCertificateNameProvider(
    QStringLiteral("savedCertificateNameProvider"), [](Ref ref) -> QCoro::Task<std::optional<QString>> {
        const auto repository = ref.watch(certificateRepositoryProvider);
        auto reading = repository->savedFullName();
        co_return co_await std::move(reading);
    });

// A 4xx or 5xx status, for instance, returns false rather than throwing.
QCoro::Task<bool> sendCertificateEmail(QUrl uri, HttpForm fields)
{
    auto sending = tolvaHttpSend(uri, kCertificateEmailLimitMs, std::move(fields), {}, false);
    const HttpResponse response = co_await std::move(sending);
    co_return response.status >= 200 && response.status <= 299;
}

} // namespace tolva
