#include "core/network/secret_filter.h"

#include "core/network/http_send.h"
#include "core/utils/html_text.h"

#include <QMutex>
#include <QRegularExpression>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <deque>
#include <utility>

namespace tolva {

namespace {

constexpr qsizetype kShortestRemembered = 4;
// A run keeps few credentials (the account's password and its tokens); a long run that signs in
// again and again keeps the latest ones.
constexpr size_t kRememberedMax = 32;

struct Remembered {
    QMutex mutex;
    std::deque<QString> secrets;
    // Their forms, made once for every line that is filtered.
    QStringList forms;
};

Remembered &remembered()
{
    static Remembered r;
    return r;
}

// The names of fields and headers whose value is a credential.
const QString kSecretNames = QStringLiteral(
    "pw|pwd|passwd|password|passphrase|secret|client_secret|token|access_token|refresh_token|id_token|auth_token|"
    "api_key|apikey|session|sessionid|session_id|authorization|proxy-authorization|cookie|set-cookie");

// Every form in which a server may give `secret` back.
QStringList formsOf(const QString &secret)
{
    QStringList forms{secret,
                      QString::fromLatin1(QUrl::toPercentEncoding(secret)),
                      encodeForm({{QString(), secret}}).mid(1),
                      secret.toHtmlEscaped(),
                      QString::fromLatin1(secret.toUtf8().toBase64()),
                      QString::fromLatin1(secret.toUtf8().toBase64(QByteArray::OmitTrailingEquals))};
    const nlohmann::json json = secret.toStdString();
    for (const bool ascii : {false, true}) {
        const std::string dumped = json.dump(-1, ' ', ascii, nlohmann::json::error_handler_t::replace);
        const QString escaped = QString::fromStdString(dumped.substr(1, dumped.size() - 2));
        // Some writers escape the solidus too.
        forms << escaped << QString(escaped).replace(QLatin1Char('/'), QLatin1String("\\/"));
    }
    return forms;
}

// The forms of `secrets`, longest first: a form that holds another is hidden whole.
QStringList formsOfAll(const QStringList &secrets)
{
    QStringList forms;
    for (const QString &secret : secrets) {
        if (secret.size() < kShortestRemembered)
            continue;
        for (const QString &form : formsOf(secret))
            if (form.size() >= kShortestRemembered && !forms.contains(form))
                forms << form;
    }
    std::sort(forms.begin(), forms.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return forms;
}

void replaceKnown(QString &text, const QStringList &forms)
{
    for (const QString &form : forms) {
        // An escape's hex digits may come in either case.
        const bool escaped = form.contains(QLatin1Char('%')) || form.contains(QLatin1String("\\u"));
        text.replace(form, kHiddenSecret, escaped ? Qt::CaseInsensitive : Qt::CaseSensitive);
    }
}

void replacePatterns(QString &text)
{
    constexpr auto options = QRegularExpression::CaseInsensitiveOption;
    // "Basic dXNlcjpwYXNz", "Bearer eyJ…": the scheme stays, its credential goes.
    static const QRegularExpression scheme(QStringLiteral("\\b(Basic|Bearer|Digest|Negotiate)(\\s+|%20|\\+)[A-Za-z0-9+/=._~-]+"),
                                           options);
    // JSON members: "pw": "…", "token": 123.
    static const QRegularExpression member(QStringLiteral("(\"|\\\\\")(%1)\\1\\s*:\\s*(?:\"(?:[^\"\\\\]|\\\\.)*\"|\\\\\"(?:[^\\\\]|\\\\[^\"])*\\\\\"|[^,}\\]\\s]+)")
                                               .arg(kSecretNames),
                                           options);
    // Header lines: "Authorization: …", "Cookie: …" to the end of the line (or of a markup run).
    static const QRegularExpression header(QStringLiteral("\\b((?:proxy-)?authorization|(?:set-)?cookie|x-[a-z0-9-]*(?:token|key|auth|secret)[a-z0-9-]*)[ \\t]*:[ \\t]*[^\\r\\n<]*"),
                                           options);
    // Form fields and queries: pw=…&, password=….
    static const QRegularExpression field(QStringLiteral("(?<![A-Za-z0-9_-])(%1)=[^&\\s\"'<>]*").arg(kSecretNames), options);
    text.replace(member, QStringLiteral("\\1\\2\\1: \"") + kHiddenSecret + QStringLiteral("\""));
    text.replace(header, QStringLiteral("\\1: ") + kHiddenSecret);
    text.replace(field, QStringLiteral("\\1=") + kHiddenSecret);
    text.replace(scheme, QStringLiteral("\\1\\2") + kHiddenSecret);
}

} // namespace

void rememberSecret(const QString &secret)
{
    if (secret.size() < kShortestRemembered)
        return;
    auto &r = remembered();
    QMutexLocker lock(&r.mutex);
    std::erase(r.secrets, secret);
    r.secrets.push_back(secret);
    while (r.secrets.size() > kRememberedMax)
        r.secrets.pop_front();
    r.forms = formsOfAll(QStringList(r.secrets.begin(), r.secrets.end()));
}

void rememberAuthorization(const QString &headerValue)
{
    const QString value = headerValue.trimmed();
    const qsizetype space = value.indexOf(QLatin1Char(' '));
    const QString credential = space < 0 ? value : value.mid(space + 1).trimmed();
    rememberSecret(credential);
    if (value.startsWith(QLatin1String("Basic "), Qt::CaseInsensitive)) {
        const QString pair = QString::fromUtf8(QByteArray::fromBase64(credential.toLatin1()));
        const qsizetype colon = pair.indexOf(QLatin1Char(':'));
        if (colon >= 0)
            rememberSecret(pair.mid(colon + 1));
    }
}

void forgetSecrets()
{
    auto &r = remembered();
    QMutexLocker lock(&r.mutex);
    r.secrets.clear();
    r.forms.clear();
}

QString withoutSecrets(const QString &text, const QStringList &extra)
{
    if (text.isEmpty())
        return text;
    QStringList forms;
    {
        auto &r = remembered();
        QMutexLocker lock(&r.mutex);
        forms = extra.isEmpty() ? r.forms : formsOfAll(extra + QStringList(r.secrets.begin(), r.secrets.end()));
    }
    QString out = text;
    // Known values first: a pattern would leave a password that stands alone.
    replaceKnown(out, forms);
    replacePatterns(out);
    return out;
}

QString serverTextExcerpt(const QString &text, qsizetype limit, const QStringList &extra)
{
    // Filtered with a margin past the cut, so that a credential across it is still found whole.
    constexpr qsizetype kMargin = 4096;
    QString out = withoutSecrets(text.size() > limit + kMargin ? text.left(limit + kMargin) : text, extra);
    return capShownText(std::move(out), limit);
}

} // namespace tolva
