/*
 * Checks the process-wide secret filter: credentials registered through rememberAuthorization or
 * rememberSecret must come out of withoutSecrets replaced by kHiddenSecret, whatever encoding they
 * appear in, while text with no credential comes back unchanged. serverTextExcerpt is checked to
 * filter before it truncates. Each test holds a SecretsForgotten guard, because the remembered
 * secrets are shared state that would otherwise carry over from one test into the next.
 */
#include "core/network/secret_filter.h"

#include <QUrl>

#include <gtest/gtest.h>

using namespace tolva;

namespace {

// Clears the remembered secrets when the guard is built and again when it is destroyed, so each
// test starts and ends with none, even when an assertion ends it early.
struct SecretsForgotten {
    SecretsForgotten() { forgetSecrets(); }
    ~SecretsForgotten() { forgetSecrets(); }
};

} // namespace

TEST(SecretFilter, EveryFormOfACredentialIsHidden)
{
    SecretsForgotten clean;
    // The password mixes a space, a double quote, a non-ASCII letter and a slash, so its
    // URL-encoded, JSON-escaped and HTML-escaped forms each differ from the clear text.
    const QString password = QStringLiteral("Tr0ub4dor&3 \"é/");
    const QString email = QStringLiteral("ana@example.com");
    // Builds the Basic credential as an HTTP client would: the UTF-8 bytes of email:password,
    // Base64-encoded. Remembering the whole header must teach the filter both the encoded pair and
    // the password inside it.
    const QString basic = QString::fromLatin1((email + QLatin1Char(':') + password).toUtf8().toBase64());
    rememberAuthorization(QStringLiteral("Basic ") + basic);

    struct Case {
        const char *name;
        QString text;
        QString mustNotContain; // besides the password and the Base64 pair
    };
    // The last five cases carry secrets that were never remembered, so they can only be caught by
    // their shape; mustNotContain names the value that has to vanish.
    const Case cases[] = {
        {"echoed header line", QStringLiteral("<pre>Host: x\r\nAuthorization: Basic %1\r\nAccept: */*</pre>").arg(basic), {}},
        {"header in lower case, JSON echo", QStringLiteral("{\"headers\":{\"authorization\":\"Basic %1\"}}").arg(basic), {}},
        {"JSON echo inside a JSON string", QStringLiteral("{\"message\":\"{\\\"authorization\\\":\\\"Basic %1\\\"}\"}").arg(basic), {}},
        {"password in clear", QStringLiteral("wrong password %1 for %2").arg(password, email), {}},
        {"password URL-encoded", QStringLiteral("GET /x?user=a&pass=") + QString::fromLatin1(QUrl::toPercentEncoding(password)), {}},
        {"password JSON-escaped", QStringLiteral("{\"got\":\"Tr0ub4dor&3 \\\"\\u00e9\\/\"}"), {}},
        {"password HTML-escaped", QStringLiteral("<td>") + password.toHtmlEscaped() + QStringLiteral("</td>"), {}},
        {"pw member of another account", QStringLiteral("{\"email\":\"b@c.d\",\"pw\":\"other-secret\",\"n\":1}"), QStringLiteral("other-secret")},
        {"password field in a form", QStringLiteral("email=b%40c.d&password=other-secret&x=1"), QStringLiteral("other-secret")},
        {"Bearer token", QStringLiteral("token rejected: Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig"), QStringLiteral("eyJhbGci")},
        {"cookies", QStringLiteral("Cookie: sid=abcdef123456; theme=dark\nSet-Cookie: sid=zyxw98765; Path=/"), QStringLiteral("abcdef123456")},
        {"set cookie value", QStringLiteral("Set-Cookie: sid=zyxw98765; Path=/"), QStringLiteral("zyxw98765")},
        {"token header", QStringLiteral("X-Auth-Token: 0123456789abcdef"), QStringLiteral("0123456789abcdef")},
    };
    // Every case must lose all forms of the remembered secret and must still show the placeholder,
    // which shows that something was replaced rather than the whole text being dropped.
    for (const Case &c : cases) {
        const QString out = withoutSecrets(c.text);
        EXPECT_FALSE(out.contains(password)) << c.name << ": " << qPrintable(out);
        EXPECT_FALSE(out.contains(basic)) << c.name << ": " << qPrintable(out);
        // Checking the leading part catches escaped forms where the full password no longer
        // appears verbatim but a prefix of it could survive.
        EXPECT_FALSE(out.contains(QStringLiteral("Tr0ub4dor"))) << c.name << ": " << qPrintable(out);
        if (!c.mustNotContain.isEmpty())
            EXPECT_FALSE(out.contains(c.mustNotContain)) << c.name << ": " << qPrintable(out);
        EXPECT_TRUE(out.contains(kHiddenSecret)) << c.name << ": " << qPrintable(out);
    }

    // What carries no credential is left alone.
    for (const QString &plain : {QStringLiteral("syncNow : réponse serveur invalide (HTTP 502) : Bad gateway, cookies purged"),
                                 QStringLiteral("{\"result\":\"ERROR\",\"message\":\"Compte inconnu\"}"), QStringLiteral("pas de mot")})
        EXPECT_EQ(withoutSecrets(plain), plain);
}

TEST(SecretFilter, AnExcerptIsCutAfterTheFilter)
{
    SecretsForgotten clean;
    // The twelve secret characters sit at offsets 295 to 306, across the 300-character limit.
    // Filtering first replaces them whole, whereas cutting first would leave a prefix such as
    // "hunt" that the filter could no longer recognise.
    rememberSecret(QStringLiteral("hunter2-long"));
    // The secret straddles the cut: nothing of it stays.
    const QString text = QString(295, QLatin1Char('x')) + QStringLiteral("hunter2-long") + QString(5000000, QLatin1Char('y'));
    const QString out = serverTextExcerpt(text, 300);
    // 300 kept characters plus the ellipsis, which is a single UTF-16 unit.
    EXPECT_EQ(out.size(), 301);
    EXPECT_TRUE(out.endsWith(QStringLiteral("…")));
    EXPECT_FALSE(out.contains(QStringLiteral("hunt")));
    // Text within the limit comes back as it is, with no ellipsis added.
    EXPECT_EQ(serverTextExcerpt(QStringLiteral("short"), 300), QStringLiteral("short"));
    // A character outside the basic plane across the cut is left out whole, not halved.
    EXPECT_EQ(serverTextExcerpt(QString(299, QLatin1Char('x')) + QStringLiteral("\U0001F600 y"), 300),
              QString(299, QLatin1Char('x')) + QStringLiteral("…"));
}
