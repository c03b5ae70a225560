/*
 * Decodes the percent-escapes of a legacy card field as UTF-8, except escaped reserved characters.
 * Any text that is not fully and validly encoded comes back unchanged.
 */
#include "features/legacy_import/legacy_card_text.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace tolva {

QString cleanLegacyCardField(const QString &input)
{
    if (!input.contains(QLatin1Char('%')))
        return input;
    // A percent sign not followed by an uppercase hex digit becomes "%25", so "50% off" decodes
    // back to "50% off".
    static const QRegularExpression lonePercent(QStringLiteral("%(?![0-9A-F])"));
    static const QRegularExpression reservedEscape(QStringLiteral("%(23|24|26|2B|2C|2F|3A|3B|3D|3F|40)"),
                                                   QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression escapeRun(QStringLiteral("(?:%[0-9A-Fa-f]{2})+"));
    QString text = input;
    text.replace(lonePercent, QStringLiteral("%25"));
    // "%2F" becomes "%252F" and decodes to "%2F", so it stays escaped.
    text.replace(reservedEscape, QStringLiteral("%25\\1"));

    int escapes = 0;
    for (auto it = escapeRun.globalMatch(text); it.hasNext();)
        escapes += int(it.next().capturedLength() / 3);
    // A percent sign outside a two-digit escape, such as in "%4", returns the input unchanged.
    if (escapes != text.count(QLatin1Char('%')))
        return input;

    QString out;
    qsizetype last = 0;
    for (auto it = escapeRun.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        const QByteArray bytes = QByteArray::fromPercentEncoding(m.captured().toLatin1());
        // Each run is decoded on its own, so a multi-byte character must lie within one run;
        // invalid UTF-8 returns the input.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8.decode(bytes);
        if (utf8.hasError())
            return input;
        out += decoded;
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

} // namespace tolva
