#pragma once

// The maker's support: the chat, opened with the learner's e-mail and session data that tell
// the agent the application, build, languages and (for a reported card) the card; or the help
// centre. Every opening counts as a support contact for the review prompt.
//
//   startDetached(openCrispSupport(this, &container(), {.cardId = id, .cardOriginal = text}));

#include "features/product/app_config.h"
#include "core/errors.h"
#include "core/state/provider_container.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tolva {

struct CrispSupportConfig {
    QString websiteId;
    QString legacyVersion;
    int buildNumber = 0;
    QString editionLabel;
    QUrl chatUrl;
    QUrl helpdeskUrl;

    static CrispSupportConfig of(const AppConfig &config);
    bool operator==(const CrispSupportConfig &) const = default;
};

// The course's specialisation followed by the edition label.
QString faqTypeVersion(const CrispSupportConfig &config, const QString &specialization);

struct CrispChatTopic {
    std::optional<QString> cardId;
    std::optional<QString> cardOriginal;
    std::optional<QString> cardTranslation;
    std::optional<QString> request;
};

struct CrispSessionData {
    std::vector<std::pair<QString, QString>> data; // in the order sent
    QStringList segments;
    bool operator==(const CrispSessionData &) const = default;
};

CrispSessionData buildCrispSessionData(const CrispSupportConfig &config, const QDateTime &now, const QString &uiLanguage,
                                       const QString &specialization, const CrispChatTopic &topic);

// The support service could not be reached: the learner is told so.
TOLVA_ERROR_TYPE(SupportChatUnavailable, TolvaError)

// The support service's client.
class SupportChatClient {
public:
    virtual ~SupportChatClient() = default;
    // Opens the chat (anonymous without a user) and completes once it is open.
    virtual QCoro::Task<void> openChat(QString websiteId, std::optional<QString> userEmail) = 0;
    virtual void setSessionText(const QString &key, const QString &value) = 0;
    virtual void setSessionSegments(const QStringList &segments) = 0;
    virtual QCoro::Task<void> openHelpdesk(QString websiteId) = 0;
};

extern const Provider<std::shared_ptr<SupportChatClient>> supportChatClientProvider;

// Opens the chat, then sends the non-empty session texts and the segments.
QCoro::Task<void> launchCrispChat(std::shared_ptr<SupportChatClient> client, QString websiteId, QString email,
                                  CrispSessionData session);

class CrispSupportRepository {
public:
    using LaunchChat = std::function<QCoro::Task<void>(QString websiteId, QString email, CrispSessionData session)>;
    using LaunchHelpdesk = std::function<QCoro::Task<void>(QString websiteId)>;

    CrispSupportRepository(CrispSupportConfig config, LaunchChat launchChat, LaunchHelpdesk launchHelpdesk,
                           std::function<QDateTime()> now);

    QCoro::Task<void> openChat(CrispChatTopic topic, std::optional<QString> email, QString uiLanguage,
                               QString specialization) const;
    QCoro::Task<void> openHelpdesk() const;
    const CrispSupportConfig &config() const { return _config; }

private:
    CrispSupportConfig _config;
    LaunchChat _launchChat;
    LaunchHelpdesk _launchHelpdesk;
    std::function<QDateTime()> _now;
};

extern const Provider<std::shared_ptr<CrispSupportRepository>> crispSupportRepositoryProvider;

// Counts the "support unavailable" notices; the shell shows one for each new count.
class SupportUnavailableNotices : public Notifier<int> {
public:
    int build() override { return 0; }
    void raise() { setState(state() + 1); }
};
extern const NotifierProvider<SupportUnavailableNotices> supportUnavailableNoticesProvider;

struct CrispSupportOptions {
    std::optional<QString> cardId;
    std::optional<QString> cardOriginal;
    std::optional<QString> cardTranslation;
    bool contactForm = true;
    std::optional<QString> request;
};

// `context` is the caller's model: the unavailable notice is only raised while it lives.
QCoro::Task<void> openCrispSupport(QPointer<QObject> context, QPointer<ProviderContainer> container,
                                   CrispSupportOptions options = {});

} // namespace tolva
