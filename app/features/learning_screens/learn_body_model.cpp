/*
 * Base of the learning card bodies: once attached to a container and not standalone, it mirrors
 * the learning session state and the teacher audio state through watched providers. The face texts
 * are read from the current card row, with front and back swapped when reversed. Flip, practice
 * answers, audio and navigation go through the session and providers when attached; without them,
 * showPreview and flip work on the local state alone. A verdict is handed over in two steps:
 * sendAnswer stores the callback and asks the view to swipe, and finishAnswer runs it.
 */
#include "features/learning_screens/learn_body_model.h"

#include "core/async.h"
#include "core/utils/html_text.h"
#include "design_system/tolva_haptics.h"
#include "features/audio/audio_providers.h"
#include "l10n/app_localizations_provider.h"
#include "core/routing/router.h"

#include <utility>

namespace tolva {

LearnBodyModel::LearnBodyModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
}

void LearnBodyModel::componentComplete()
{
    attach();
}

void LearnBodyModel::setStandalone(bool standalone)
{
    if (std::exchange(_standalone, standalone) != standalone)
        emit stateChanged();
}

void LearnBodyModel::attach()
{
    // Attaches at most once; a standalone body or one without a container keeps the state set by
    // showPreview.
    if (_standalone || _attached || !hasContainer())
        return;
    _attached = true;
    watch(learningSessionProvider, [this](const LearningSessionState &s) {
        _state = s;
        emit stateChanged();
    });
    watch(audioPlayingProvider, [this](const AsyncValue<bool> &v) {
        const bool *playing = v.valueOrNull();
        // No value yet, or an error, counts as not playing; teacherPlayingChanged fires only on a
        // change.
        const bool now = playing && *playing;
        if (std::exchange(_teacherPlaying, now) != now)
            emit teacherPlayingChanged();
    });
}

void LearnBodyModel::tellRecordingUnavailable()
{
    // Without a container (tests, previews) in English.
    static const AppLocalizationsEn english;
    const QString key = QStringLiteral("recordingUnavailable");
    emit noticeRequested(hasContainer() ? modelTexts(*this)->message(key) : english.message(key));
}

void LearnBodyModel::setReversed(bool reversed)
{
    if (std::exchange(_reversed, reversed) != reversed)
        emit stateChanged();
}

namespace {
// Absent fields give a null string, so the view can tell a missing text from an empty one.
QString learnBodyText(const LearningSessionState &s, std::optional<QString> CardRow::*field)
{
    if (!s.current || !(s.current->card.*field))
        return QString();
    // Set but empty stays distinct from absent (non-null).
    const QString &v = *(s.current->card.*field);
    return v.isNull() ? QStringLiteral("") : v;
}
} // namespace

QString LearnBodyModel::front() const
{
    // Normally the translation is on the front and the original on the back; reversed swaps the
    // pair.
    return learnBodyText(_state, _reversed ? &CardRow::original : &CardRow::translation);
}

QString LearnBodyModel::frontExample() const
{
    return learnBodyText(_state, _reversed ? &CardRow::txtOriginal : &CardRow::txtTranslation);
}

QString LearnBodyModel::back() const
{
    return learnBodyText(_state, _reversed ? &CardRow::translation : &CardRow::original);
}

QString LearnBodyModel::backExample() const
{
    return learnBodyText(_state, _reversed ? &CardRow::txtTranslation : &CardRow::txtOriginal);
}

QString LearnBodyModel::transOriginal() const
{
    return learnBodyText(_state, &CardRow::transOriginal);
}

QString LearnBodyModel::transTxtOriginal() const
{
    return learnBodyText(_state, &CardRow::transTxtOriginal);
}

AudioControllerPtr LearnBodyModel::audio() const
{
    // Null until attached, so each audio call below is skipped in previews.
    return _attached ? read(audioControllerProvider) : nullptr;
}

void LearnBodyModel::flip()
{
    // When attached, the session flips and the new state comes back through the watch; otherwise
    // only a shown card is flipped locally.
    if (_attached) {
        if (auto *session = readNotifier(learningSessionProvider))
            session->flip();
    } else if (_state.current) {
        _state.flipped = !_state.flipped;
        emit stateChanged();
    }
}

void LearnBodyModel::openCard(bool edit)
{
    if (!_attached || !hasCard())
        return;
    // Example: card 42 with edit gives "/card/42/edit".
    const QString location = QStringLiteral("/card/%1").arg(cardId()) + (edit ? QStringLiteral("/edit") : QString());
    if (const auto router = read(routerProvider))
        router->pushPage(location);
}

void LearnBodyModel::showPreview(const QVariantMap &card, bool flipped, int remaining)
{
    const auto text = [&card](const char *key) -> std::optional<QString> {
        const QVariant v = card.value(QLatin1String(key));
        // A missing key stays absent instead of becoming an empty string.
        return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
    };
    LearningCard c;
    c.card.id = card.value(QStringLiteral("id")).toLongLong();
    c.card.original = text("original");
    c.card.translation = text("translation");
    c.card.txtOriginal = text("txtOriginal");
    c.card.txtTranslation = text("txtTranslation");
    c.card.transOriginal = text("transOriginal");
    c.card.transTxtOriginal = text("transTxtOriginal");
    // The preview replaces the whole current card and marks the session as not done.
    _state.current = std::move(c);
    _state.flipped = flipped;
    _state.remaining = remaining;
    _state.done = false;
    emit stateChanged();
}

void LearnBodyModel::answerPractice(bool again)
{
    if (auto *session = _attached ? readNotifier(learningSessionProvider) : nullptr)
        session->answerPractice(again);
}

bool LearnBodyModel::typeKey(int key, const QString &text)
{
    if (!takesKeys())
        return false;
    // Backspace and Return or Enter are handled only while the body takes keys; other keys need
    // text.
    if (key == Qt::Key_Backspace) {
        backspace();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        turnCard();
        return true;
    }
    return !text.isEmpty() && typeText(text);
}

void LearnBodyModel::sendAnswer(int direction, std::function<void()> handOver)
{
    // A throw to the left plays the retry haptic, any other direction the flip haptic.
    if (direction < 0)
        TolvaHaptics::instance().retry();
    else
        TolvaHaptics::instance().flip();
    playPageFlip();
    // A new verdict replaces any hand-over still waiting.
    _handOver = std::move(handOver);
    emit swipeRequested(direction);
}

void LearnBodyModel::finishAnswer()
{
    // The callback is cleared before it runs, so each sendAnswer hands over once at most.
    if (auto handOver = std::exchange(_handOver, {}))
        handOver();
}

void LearnBodyModel::playCard()
{
    if (const auto a = audio(); a && _state.current)
        startDetached(a->playCard(_state.current->card));
}

void LearnBodyModel::playPageFlip()
{
    if (const auto a = audio())
        startDetached(a->playPageFlip());
}

void LearnBodyModel::speakExample()
{
    const QString example = backExample();
    // Skipped when the back has no example; the markup is stripped before speaking.
    if (const auto a = audio(); a && _state.current && !example.isNull())
        startDetached(a->speakText(stripHtml(example)));
}

} // namespace tolva
