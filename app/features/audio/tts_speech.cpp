/*
 * Turns card text into speech: ttsCleanText strips markup and learner notes, ttsLocaleOf maps a
 * short course code to a locale, and TtsSpeech makes its engine on the first speak, then sets
 * await mode, volume, locale and rate before each text. Volume is clamped to 0..1 and pushed to a
 * live engine when changed, and the engine is shared so that a speech can outlive the wrapper.
 */
#include "features/audio/tts_speech.h"

#include "core/errors.h"
#include "core/utils/html_text.h"

#include <QRegularExpression>

#include <algorithm>

namespace tolva {

QString ttsLocaleOf(const QString &languageCode)
{
    static const std::pair<const char *, const char *> table[] = {
        {"en", "en-US"}, {"fr", "fr-FR"}, {"es", "es-ES"}, {"it", "it-IT"}, {"de", "de-DE"}, {"pt", "pt-BR"},
        {"ru", "ru-RU"}, {"cn", "zh-CN"}, {"jp", "ja-JP"}, {"ko", "ko-KR"}, {"ar", "ar-XA"}, {"pl", "pl-PL"},
    };
    // A linear scan of twelve pairs: "jp" gives "ja-JP", while "zh" is not a key and comes back as
    // "zh".
    for (const auto &[code, locale] : table)
        if (languageCode == QLatin1String(code))
            return QLatin1String(locale);
    return languageCode;
}

QString ttsCleanText(const QString &text)
{
    // Only the blank counts in these patterns, not tabs or line breaks.
    static const QRegularExpression parenthesised(QStringLiteral(" *\\([^)]*\\) *"));
    static const QRegularExpression bracketed(QStringLiteral(" *\\[[^\\]]*\\] *"));
    static const QRegularExpression blanks(QStringLiteral(" +"));
    // Traced on plain text: "chat (m) -> cat" loses " (m) " to give "chat -> cat", then "-" and
    // ">" to give "chat  cat", and the blanks collapse to "chat cat".
    QString out = stripHtml(text);
    out.replace(parenthesised, QStringLiteral(" "));
    out.replace(bracketed, QStringLiteral(" "));
    // Dashes inside parentheses or brackets are already gone with those parts; removing the rest
    // can leave double blanks, which the collapse below merges.
    out.remove(QLatin1Char('-'));
    out.remove(QLatin1Char('>'));
    out.replace(blanks, QStringLiteral(" "));
    return out.trimmed();
}

TtsSpeech::TtsSpeech(QString defaultLanguage, double volume, SpeechEngineFactory factory)
    : _defaultLanguage(std::move(defaultLanguage))
    , _volume(std::clamp(volume, 0.0, 1.0))
    , _factory(factory ? factory : SpeechEngineFactory(makePlatformSpeechEngine))
    , _platform(!factory)
{
}

void TtsSpeech::prepare()
{
    // Only starts the service query; its future is not waited on.
    if (_platform)
        speechServiceAnswer();
}

TtsSpeech::~TtsSpeech()
{
    if (_engine)
        _engine->stop();
}

QCoro::Task<bool> TtsSpeech::speak(QString text, double speed, bool awaitEnd, std::optional<QString> languageCode)
{
    const QString cleaned = ttsCleanText(text);
    if (cleaned.isEmpty())
        co_return false;
    std::shared_ptr<SpeechEngine> engine;
    try {
        // A factory that throws leaves _engine empty, so the next speak tries again.
        if (!_engine)
            _engine = std::shared_ptr<SpeechEngine>(_factory());
        engine = _engine;
        engine->setAwaitSpeakCompletion(awaitEnd);
        engine->setVolume(_volume);
        engine->setLanguage(ttsLocaleOf(languageCode.value_or(_defaultLanguage)));
        // Halved onto the engine scale where 0.5 is normal: speed 1.0 gives 0.5, and speed 2.0
        // gives 1.0, the fastest.
        engine->setSpeechRate(speed * 0.5);
    } catch (...) {
        co_return false;
    }
    // The engine is held here: the wrapper may go while the text is spoken.
    try {
        // A failure while speaking ends as false, like one during set-up, and is not passed on to
        // the caller.
        co_await engine->speak(cleaned);
    } catch (...) {
        co_return false;
    }
    co_return true;
}

void TtsSpeech::setVolume(double volume)
{
    // Clamped here too, so 1.5 becomes 1.0; without an engine the value is kept and applied to the
    // engine that the next speak makes.
    _volume = std::clamp(volume, 0.0, 1.0);
    if (_engine)
        _engine->setVolume(_volume);
}

void TtsSpeech::stop()
{
    if (_engine)
        _engine->stop();
}

} // namespace tolva
