/*
 * Adapts QTextToSpeech, for the engine named at construction, to the module's Speech interface,
 * translating Qt's state into Speech::State. State changes reach the callback given to
 * setStateChanged; until one is set they are dropped. Every other call passes straight to the
 * engine.
 */
#include "features/audio/module/qt_media.h"

#include <QTextToSpeech>

#include <utility>

namespace tolva::media {

namespace {

// Error, and any unlisted value, maps to Speech::State::error.
Speech::State speechStateOf(QTextToSpeech::State state)
{
    switch (state) {
    case QTextToSpeech::Ready:
        return Speech::State::ready;
    case QTextToSpeech::Speaking:
        return Speech::State::speaking;
    case QTextToSpeech::Paused:
        return Speech::State::paused;
    case QTextToSpeech::Error:
        break;
    }
    return Speech::State::error;
}

class QtSpeech final : public Speech {
public:
    explicit QtSpeech(const QString &engine)
        : _tts(engine)
    {
        // The callback is read at each signal, so setStateChanged may come before or after this
        // connection.
        _connection = QObject::connect(&_tts, &QTextToSpeech::stateChanged, &_tts, [this](QTextToSpeech::State state) {
            if (_told)
                _told(speechStateOf(state));
        });
    }
    // Cut before the members go, so no state change reaches a destroyed callback.
    ~QtSpeech() override { QObject::disconnect(_connection); }

    void setStateChanged(std::function<void(State)> told) override { _told = std::move(told); }
    State state() const override { return speechStateOf(_tts.state()); }
    bool hasLocales() const override { return !_tts.availableLocales().isEmpty(); }
    QString errorString() const override { return _tts.errorString(); }
    void setVolume(double volume) override { _tts.setVolume(volume); }
    void setLocale(const QLocale &locale) override { _tts.setLocale(locale); }
    void setRate(double rate) override { _tts.setRate(rate); }
    void say(const QString &text) override { _tts.say(text); }
    void stop() override { _tts.stop(); }

private:
    QTextToSpeech _tts;
    std::function<void(State)> _told;
    QMetaObject::Connection _connection;
};

} // namespace

std::unique_ptr<Speech> makeQtSpeech(const QString &engine)
{
    return std::make_unique<QtSpeech>(engine);
}

} // namespace tolva::media
