#pragma once

// The maker's translation endpoint on the utility server: one form-encoded POST per text.
// Never throws: any failure (network, time limit, status, malformed answer) gives none.

#include "core/state/provider_container.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace tolva {

class TranslationService {
public:
    // `verificationConstant` is the build's; it is sent hashed and never logged.
    TranslationService(QUrl endpoint, QString verificationConstant);
    virtual ~TranslationService() = default;

    // The answer is read on a pool thread.
    virtual QCoro::Task<std::optional<QString>> translate(QString sourceLang, QString targetLang, QString text);

    // Lower-case hexadecimal SHA-256 of the trimmed text, "|" and the constant.
    QString computeVerification(const QString &text) const;
    // The plain text of the answer's first translation; none for an answer past
    // kTranslationAnswerMaxBytes, a translated text past kTranslatedTextMaxBytes or
    // kTranslatedTextMaxTags tags, or a text holding NUL, a direction embedding, override or
    // isolate (U+202A to U+202E, U+2066 to U+2069), or nothing visible (only blanks and
    // invisible characters such as U+200B).
    static std::optional<QString> extractTranslation(const QString &body);
    // The learned language as the endpoint names it ("zh" is "cn", "ja" is "jp").
    static QString sourceLanguageCode(const QString &learnedLanguage);

private:
    QUrl _endpoint;
    QString _verification;
};
using TranslationServicePtr = std::shared_ptr<TranslationService>;

// A translation answer carries one short text: anything larger is refused unread.
inline constexpr qint64 kTranslationAnswerMaxBytes = 256 * 1024;
inline constexpr qsizetype kTranslatedTextMaxBytes = 16 * 1024;
inline constexpr qsizetype kTranslatedTextMaxTags = 64;

// Path of the endpoint on AppConfig's utility server.
inline const QString kTranslationPath = QStringLiteral("/plugin/translate");
extern const Provider<TranslationServicePtr> translationServiceProvider;

} // namespace tolva
