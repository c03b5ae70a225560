/*
 * Assembles the figures printed on the learning certificate and hands them to the utility server
 * as a preview query or a form-encoded e-mail POST. CertificateRepository uses one database handle
 * for the stored name and the settings variables, and a statistics repository for review time and
 * card counts; buildParams awaits each source in turn. toFields fixes the field order that both
 * previewUri and sendCertificateEmail send.
 */
#include "features/certificate_screens/certificate.h"

#include "core/clock.h"
#include "features/course_database/db_holder.h"
#include "features/course_database/settings_repository.h"
#include "features/progress/stats_repository.h"

#include <QStringList>

#include <cmath>

namespace tolva {

namespace {
// Name of the user_variable row that holds the certificate's full name.
const QString kCertificateNameKey = QStringLiteral("fullname");

// std::llround rounds halves away from zero: 59.5 becomes 60, 59.49 becomes 59.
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

// The preview path is appended to whatever path the server URL already has. Keys go in unencoded
// and values percent-encoded, so spaces, '&' and '=' inside a value stay within it; StrictMode
// keeps the query exactly as built.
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

// "spanish" becomes "Spanish"; only the first character changes, and an empty label comes back
// empty.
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

// An absent row and a NULL or empty value all map to nullopt.
QCoro::Task<std::optional<QString>> CertificateRepository::savedFullName() const
{
    const SqlRows rows = co_await _db->customSelect(QStringLiteral("SELECT value FROM user_variable WHERE name = ?"), kCertificateNameKey);
    if (rows.empty())
        co_return std::nullopt;
    const auto value = rows.front().at(0).toOptionalText();
    if (!value || value->isEmpty())
        co_return std::nullopt;
    co_return value;
}

// The INSERT OR IGNORE makes sure the row exists and the UPDATE then writes the name, so saving
// works whether or not a name was stored before; one timestamp serves both.
QCoro::Task<void> CertificateRepository::saveFullName(QString name) const
{
    const qint64 now = Clock::instance().now().toMSecsSinceEpoch();
    co_await _db->customStatement(QStringLiteral("INSERT OR IGNORE INTO user_variable (name, value, last_modified_date) VALUES (?, ?, ?)"),
                                  kCertificateNameKey, name, now);
    co_await _db->customStatement(QStringLiteral("UPDATE user_variable SET value = ?, last_modified_date = ? WHERE name = ?"), name, now,
                                  kCertificateNameKey);
}

QCoro::Task<CertificateParams> CertificateRepository::buildParams(QString email, QString name, QString original, QString translation) const
{
    const SettingsRepository settings(_db);
    CertificateParams p;
    p.name = name;
    p.email = email;
    p.original = original;
    p.translation = translation;
    p.since = (co_await settings.getVariable(settings_keys::firstRunTime)).value_or(QString());
    const auto usagesText = co_await settings.getVariable(settings_keys::totalAppUsages);
    bool ok = false;
    // Trimmed before parsing, so " 7 " reads as 7; missing or non-numeric text yields 0.
    const qint64 parsedUsages = usagesText ? usagesText->trimmed().toLongLong(&ok) : 0;
    p.appUsages = ok ? parsedUsages : 0;
    const auto appTimeText = co_await settings.getVariable(settings_keys::totalAppTime);
    ok = false;
    const double parsedAppTime = appTimeText ? appTimeText->trimmed().toDouble(&ok) : 0;
    // Unparsable or non-finite stored time falls back to 0, so the review time then decides
    // appTime.
    const double storedAppTime = ok && std::isfinite(parsedAppTime) ? parsedAppTime : 0;
    const double reviewTime = co_await _stats->totalReviewTime();
    p.reviewTime = certificateRounded(reviewTime);
    // The time in the application is never less than the time spent answering.
    p.appTime = reviewTime > storedAppTime ? p.reviewTime : certificateRounded(storedAppTime);
    p.cardsKnown = co_await _stats->nbCardKnown();
    p.cardsMemorized = co_await _stats->nbCardMature();
    co_return p;
}

// Depends on the watched database and statistics providers.
const Provider<std::shared_ptr<CertificateRepository>> certificateRepositoryProvider(QStringLiteral("certificateRepositoryProvider"), [](Ref &ref) {
    return std::make_shared<CertificateRepository>(ref.watch(appDatabaseProvider), ref.watch(statsRepositoryProvider));
});

const FutureProvider<std::optional<QString>> savedCertificateNameProvider(
    QStringLiteral("savedCertificateNameProvider"), [](Ref ref) -> QCoro::Task<std::optional<QString>> {
        const auto repository = ref.watch(certificateRepositoryProvider);
        co_return co_await repository->savedFullName();
    });

// Only a 2xx status counts as delivered; any other status yields false.
QCoro::Task<bool> sendCertificateEmail(QUrl uri, HttpForm fields)
{
    const HttpResponse response = co_await tolvaHttpSend(uri, kCertificateEmailLimitMs, std::move(fields), {}, false);
    co_return response.status >= 200 && response.status <= 299;
}

} // namespace tolva
