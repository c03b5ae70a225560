#pragma once

// The learning certificate: a few figures of the learner's progress and the name to print,
// sent to the maker's utility server, which shows a preview page or e-mails the PDF. The name
// is kept in the synchronised user settings, so it follows the learner to other devices.

#include "features/course_database/app_database.h"
#include "core/network/http_send.h"
#include "core/state/provider_container.h"

#include <QUrl>

#include <memory>
#include <optional>

namespace tolva {

class StatsRepository;

struct CertificateParams {
    QString name;
    QString email;
    QString original;
    QString translation;
    qint64 cardsKnown = 0;
    qint64 cardsMemorized = 0;
    QString since;
    qint64 appTime = 0;
    qint64 reviewTime = 0;
    qint64 appUsages = 0;

    // The request fields, in the server's order.
    HttpForm toFields() const;
    // The preview page on the utility server, the fields as its query.
    QUrl previewUri(const QString &utilityServerUrl) const;
    bool operator==(const CertificateParams &) const = default;
};

inline const QString kCertificatePreviewPath = QStringLiteral("/account/previewCertificate");
inline const QString kCertificateEmailPath = QStringLiteral("/account/sendEmailPDFCertificate");
inline constexpr qint64 kCertificateEmailLimitMs = 31000;

// "original": the learned language's name with its first character upper-cased.
QString certificateLanguageName(const QString &label);

class CertificateRepository {
public:
    CertificateRepository(AppDatabasePtr db, std::shared_ptr<StatsRepository> stats);

    // None when no name or an empty one is stored.
    QCoro::Task<std::optional<QString>> savedFullName() const;
    QCoro::Task<void> saveFullName(QString name) const;
    QCoro::Task<CertificateParams> buildParams(QString email, QString name, QString original, QString translation) const;

private:
    AppDatabasePtr _db;
    std::shared_ptr<StatsRepository> _stats;
};

extern const Provider<std::shared_ptr<CertificateRepository>> certificateRepositoryProvider;
extern const FutureProvider<std::optional<QString>> savedCertificateNameProvider;

// The form-encoded POST of the fields; true for a status from 200 to 299. Network failures and
// the time limit throw.
QCoro::Task<bool> sendCertificateEmail(QUrl uri, HttpForm fields);

} // namespace tolva
