/*
 * Opens the maker's support chat or help centre for the learner. buildCrispSessionData turns the
 * configuration, the clock, the interface language, the course specialisation and an optional card
 * topic into ordered session texts and segments; launchCrispChat opens the chat through a
 * SupportChatClient and sends them. CrispSupportRepository holds the configuration and the two
 * launch functions, which the providers bind to the shared client. openCrispSupport reads
 * everything from a provider container, picks chat or help centre, and turns failures into a
 * notice or a log line.
 */
#include "features/crisp_support/crisp_support.h"

#include "features/account/credential_store.h"
#include "features/product/app_config_providers.h"
#include "features/product/current_course.h"
#include "core/clock.h"
#include "features/crisp_support/review_signals.h"
#include "features/device_settings/global_param_store.h"
#include "features/course_database/settings_repository.h"
#include "features/crisp_support/support_chat_view.h"
#include "features/localization/app_locale.h"

#include <QDebug>

namespace tolva {

namespace {
QString crispDashIfEmpty(const std::optional<QString> &value)
{
    // An absent or empty value becomes "-", so the four topic keys are always sent even when no
    // card is reported.
    return value && !value->isEmpty() ? *value : QStringLiteral("-");
}
} // namespace

CrispSupportConfig CrispSupportConfig::of(const AppConfig &config)
{
    return CrispSupportConfig{config.supportChatWebsiteId, config.legacyAppVersion,   config.buildNumber,
                              AppConfig::editionSuffix,     QUrl(config.supportChatUrl), QUrl(config.supportHelpdeskUrl)};
}

QString faqTypeVersion(const CrispSupportConfig &config, const QString &specialization)
{
    // Plain concatenation; with an empty specialisation and label the result is empty and
    // buildCrispSessionData omits it.
    return specialization + config.editionLabel;
}

CrispSessionData buildCrispSessionData(const CrispSupportConfig &config, const QDateTime &now, const QString &uiLanguage,
                                       const QString &specialization, const CrispChatTopic &topic)
{
    const QString typeVersion = faqTypeVersion(config, specialization);
    CrispSessionData session;
    const auto add = [&session](const char *key, const QString &value) {
        // Drops any pair with an empty value, so an empty uiLanguage leaves out "translation"
        // altogether.
        if (!value.isEmpty())
            session.data.emplace_back(QString::fromLatin1(key), value);
    };
    add("tolva_version", config.legacyVersion);
    add("build_number", QString::number(config.buildNumber));
    add("original", QStringLiteral("en"));
    add("translation", uiLanguage);
    add("type_version", typeVersion);
    add("card_id", crispDashIfEmpty(topic.cardId));
    add("card_original", crispDashIfEmpty(topic.cardOriginal));
    add("card_translation", crispDashIfEmpty(topic.cardTranslation));
    add("request", crispDashIfEmpty(topic.request));
    // A UTC time with milliseconds, which sets each report apart.
    add("report_id", now.toUTC().toString(Qt::ISODateWithMs));
    session.segments = {QStringLiteral("en")};
    // "en" is always the first segment; the type version is added only when non-empty.
    if (!typeVersion.isEmpty())
        session.segments.append(typeVersion);
    return session;
}

QCoro::Task<void> launchCrispChat(std::shared_ptr<SupportChatClient> client, QString websiteId, QString email,
                                  CrispSessionData session)
{
    // An empty e-mail becomes none, which opens an anonymous chat.
    co_await client->openChat(websiteId, email.isEmpty() ? std::nullopt : std::optional<QString>(email));
    for (const auto &[key, value] : session.data) {
        // Texts are sent only after the chat is open; an empty key throws after opening, though
        // buildCrispSessionData never makes one.
        if (key.isEmpty())
            throw ArgumentError(QStringLiteral("Key and value for session data must not be empty."));
        if (!value.isEmpty())
            client->setSessionText(key, value);
    }
    if (!session.segments.isEmpty())
        client->setSessionSegments(session.segments);
}

CrispSupportRepository::CrispSupportRepository(CrispSupportConfig config, LaunchChat launchChat,
                                               LaunchHelpdesk launchHelpdesk, std::function<QDateTime()> now)
    : _config(std::move(config))
    , _launchChat(std::move(launchChat))
    , _launchHelpdesk(std::move(launchHelpdesk))
    , _now(std::move(now))
{
}

QCoro::Task<void> CrispSupportRepository::openChat(CrispChatTopic topic, std::optional<QString> email,
                                                   QString uiLanguage, QString specialization) const
{
    // Copied before the first suspension: the repository may be replaced meanwhile.
    const auto launch = _launchChat;
    const QString websiteId = _config.websiteId;
    // The time and session data are taken before the launch is awaited.
    auto session = buildCrispSessionData(_config, _now(), uiLanguage, specialization, topic);
    co_await launch(websiteId, email.value_or(QString()), std::move(session));
}

QCoro::Task<void> CrispSupportRepository::openHelpdesk() const
{
    const auto launch = _launchHelpdesk;
    co_await launch(_config.websiteId);
}

const Provider<std::shared_ptr<SupportChatClient>> supportChatClientProvider(
    QStringLiteral("supportChatClientProvider"), [](Ref &ref) -> std::shared_ptr<SupportChatClient> {
        const auto config = CrispSupportConfig::of(ref.watch(appConfigProvider));
        // Rebuilt whenever the configuration or the chat view provider changes.
        return std::make_shared<WebSupportChatClient>(ref.watch(supportChatViewProvider), config.chatUrl,
                                                      config.helpdeskUrl);
    });

const Provider<std::shared_ptr<CrispSupportRepository>> crispSupportRepositoryProvider(
    QStringLiteral("crispSupportRepositoryProvider"), [](Ref &ref) {
        auto client = ref.watch(supportChatClientProvider);
        // Both launch lambdas capture the same client by shared pointer, which keeps it alive for
        // as long as the repository.
        return std::make_shared<CrispSupportRepository>(
            CrispSupportConfig::of(ref.watch(appConfigProvider)),
            [client](QString websiteId, QString email, CrispSessionData session) {
                return launchCrispChat(client, std::move(websiteId), std::move(email), std::move(session));
            },
            [client](QString websiteId) { return client->openHelpdesk(std::move(websiteId)); },
            [] { return Clock::instance().now(); });
    });

const NotifierProvider<SupportUnavailableNotices> supportUnavailableNoticesProvider(
    QStringLiteral("supportUnavailableNoticesProvider"));

QCoro::Task<void> openCrispSupport(QPointer<QObject> context, QPointer<ProviderContainer> container,
                                   CrispSupportOptions options)
{
    // A container already destroyed means nothing to open and nothing to count.
    if (!container)
        co_return;
    std::exception_ptr failure;
    try {
        // Every attempt counts as a support contact, whatever happens next.
        auto store = container->read(globalParamStoreProvider);
        startDetached(ReviewSignals::recordSupportOpened(store));
        auto repository = container->read(crispSupportRepositoryProvider);
        auto settings = container->read(settingsRepositoryProvider);
        // The first two letters of the locale name, for example "fr" from "fr_FR".
        const QString uiLanguage = container->read(appLocaleProvider).name().left(2);
        const QString specialization = container->read(courseProvider).specialization;
        if (options.contactForm) {
            // The e-mail is read only for the chat; the help centre needs none.
            const auto email = co_await readAccountEmail(*settings, *store);
            co_await repository->openChat(
                CrispChatTopic{options.cardId, options.cardOriginal, options.cardTranslation, options.request}, email,
                uiLanguage, specialization);
        } else {
            co_await repository->openHelpdesk();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The exception is kept, then rethrown outside the first handler to sort it by type.
    if (!failure)
        co_return;
    try {
        std::rethrow_exception(failure);
    } catch (const SupportChatUnavailable &) {
        // Both pointers may have been cleared while awaiting; the notice is raised only while both
        // still live.
        if (context && container)
            container->readNotifier(supportUnavailableNoticesProvider).raise();
    } catch (...) {
        // Any other failure is only logged, with its text and type name, and never reaches the
        // caller.
        const auto info = describeError(failure);
        qDebug().noquote() << QStringLiteral("openCrispSupport a échoué : ") + info.text + QLatin1Char('\n') + info.typeName;
    }
}

} // namespace tolva
