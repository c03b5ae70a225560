/*
 * Loads and migrates the three hands-free settings, chooses the cards for a run and drives the
 * loop of prompt, thinking pause and answer over a HandsFreePlaylist. build() schedules
 * loadSettings, which fills the state and then sets _settingsLoaded; start() waits on that before
 * choosing cards, then hands the run to playLoop. Each loop keeps the Shared block and its own
 * generation number, and returns at the first check after another operation or the disposal has
 * changed either. The setters write the stored variable first and then the state, and skip the
 * state when the controller was disposed meanwhile.
 */
#include "features/hands_free_screens/hands_free_controller.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/log.h"
#include "features/audio/audio_providers.h"
#include "features/localization/app_locale.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tolva {

namespace {

// An absent text and a text that is not a whole number both give none, so callers keep their
// current value.
std::optional<int> parseHandsFreeInt(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const int value = text->toInt(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// The legacy local value of `key` as the variable's text; none skips the key.
std::optional<QString> migratedHandsFreeValue(const QString &key, const QString &local)
{
    // The count was already stored as the same text, so it passes unchanged; its range is applied
    // later by readHandsFreeCardCount.
    if (key == hands_free_keys::cardCount)
        return local;
    const auto number = parseHandsFreeInt(local);
    if (!number)
        return std::nullopt;
    // Old 0 becomes "1" (learnt), old 1 becomes "2" (favourites), old 2 becomes "0" (new cards);
    // any other code skips the key.
    if (key == hands_free_keys::cardMode) {
        // The old codes counted the modes in another order.
        switch (*number) {
        case 0:
            return QStringLiteral("1");
        case 1:
            return QStringLiteral("2");
        case 2:
            return QStringLiteral("0");
        default:
            return std::nullopt;
        }
    }
    // Reached only for the thinking time: a legacy 5 becomes "5000"; widening to qint64 keeps a
    // large value from overflowing int.
    return QString::number(qint64(*number) * 1000); // seconds then, milliseconds now
}

} // namespace

int handsFreeCardModeCode(HandsFreeCardMode mode)
{
    switch (mode) {
    case HandsFreeCardMode::newCards:
        return 0;
    case HandsFreeCardMode::learnt:
        return 1;
    case HandsFreeCardMode::favourite:
        return 2;
    }
    // Reached only for a value outside the enumerators, which falls back to the learnt code.
    return 1;
}

std::optional<HandsFreeCardMode> handsFreeCardModeFromCode(int code)
{
    switch (code) {
    case 0:
        return HandsFreeCardMode::newCards;
    case 1:
        return HandsFreeCardMode::learnt;
    case 2:
        return HandsFreeCardMode::favourite;
    default:
        return std::nullopt;
    }
}

std::optional<int> readHandsFreeCardCount(const std::optional<QString> &text)
{
    const auto count = parseHandsFreeInt(text);
    // A stored "1" reads as 2 and "500" as 200; text that does not parse gives none.
    return count ? std::optional(std::clamp(*count, 2, 200)) : std::nullopt;
}

std::optional<int> readHandsFreeThinkingSeconds(const std::optional<QString> &text)
{
    const auto ms = parseHandsFreeInt(text);
    if (!ms)
        return std::nullopt;
    // The stored value is milliseconds: 4600 rounds to 5, 200 rounds to 0 and is raised to 1,
    // 60000 is lowered to 20.
    const long seconds = std::lround(double(*ms) / 1000.0);
    return int(std::clamp(seconds, 1L, 20L));
}

bool handsFreeReversed(const ReverseLearning &reverse, const LearningCard &card)
{
    // A negative fromLevel turns reversal off even when enabled; a card without a level counts as
    // level 0, so fromLevel 0 reverses every card.
    return reverse.enabled && reverse.fromLevel >= 0 && card.card.level.value_or(0) >= reverse.fromLevel;
}

HandsFreeState HandsFreeController::build()
{
    // The audio controller is prepared once for the controller's life; the disposal callback below
    // stops it.
    _audio = ref().read(audioControllerProvider);
    if (_audio)
        _audio->prepare();
    _settings = ref().read(settingsRepositoryProvider);
    auto shared = _shared;
    auto audio = _audio;
    // The callback captures copies rather than this; marking the block dead and bumping the
    // generation makes every waiting loop and settings load return without touching the state.
    ref().onDispose([shared, audio] {
        shared->alive = false;
        ++shared->generation;
        if (audio)
            audio->stop();
    });
    // After the build: the loading writes the state, which exists only once build() returned.
    auto settings = _settings;
    auto loaded = _settingsLoaded;
    // When the controller was disposed before the timer fired, the load is skipped but the
    // one-shot is still set, so a start waiting on it does not hang; this is used only while
    // alive.
    QTimer::singleShot(0, qApp, [this, shared, settings, loaded]() mutable {
        if (shared->alive)
            startDetached(loadSettings(this, shared, settings, loaded));
        else
            loaded.set(true);
    });
    return {};
}

QCoro::Task<void> HandsFreeController::settingsLoaded()
{
    co_await _settingsLoaded.ready();
}

void HandsFreeController::update(const std::function<void(HandsFreeState &)> &change)
{
    // Copies, edits and sets the whole state, so each notification carries one complete change.
    HandsFreeState next = state();
    change(next);
    setState(std::move(next));
}

QCoro::Task<void> HandsFreeController::stopAudio()
{
    if (_audio)
        _audio->stop();
    co_return;
}

// Static, with an explicit self and shared block, because the coroutine can outlive the
// controller; self is used only after shared->alive is checked.
QCoro::Task<void> HandsFreeController::loadSettings(HandsFreeController *self, std::shared_ptr<Shared> shared,
                                                    SettingsRepositoryPtr settings, OneShot<bool> loaded)
{
    std::optional<QString> values[3];
    try {
        const QString keys[] = {hands_free_keys::cardCount, hands_free_keys::cardMode, hands_free_keys::thinkingTime};
        // First pass migrates: a key that already has a variable is left alone; otherwise a legacy
        // local parameter, when it converts, is copied into the variable.
        for (const QString &key : keys) {
            if (co_await settings->getVariable(key))
                continue;
            const auto local = co_await settings->localParam(key);
            if (!local)
                continue;
            const auto converted = migratedHandsFreeValue(key, *local);
            if (!converted)
                continue;
            // The local parameter stays: an older version may still read it.
            co_await settings->setVariable(key, *converted);
        }
        // Second pass reads all three, including those just migrated; an exception leaves the
        // later entries empty, and an empty entry keeps the state's current value.
        for (int i = 0; i < 3; ++i) {
            values[i] = co_await settings->getVariable(keys[i]);
        }
    } catch (const std::exception &e) {
        logWarn(QStringLiteral("handsfree"), QStringLiteral("Réglages du mode mains libres illisibles : ") + QString::fromUtf8(e.what()));
    }
    // Each value falls back on its own: a bad mode code keeps the current mode while a valid count
    // still applies.
    if (shared->alive) {
        const auto count = readHandsFreeCardCount(values[0]);
        const auto codeValue = parseHandsFreeInt(values[1]);
        const auto mode = codeValue ? handsFreeCardModeFromCode(*codeValue) : std::nullopt;
        const auto seconds = readHandsFreeThinkingSeconds(values[2]);
        self->update([&](HandsFreeState &s) {
            s.cardCount = count.value_or(s.cardCount);
            s.cardMode = mode.value_or(s.cardMode);
            s.thinkingSeconds = seconds.value_or(s.thinkingSeconds);
        });
    }
    // Set even after a failure: a start waits for it.
    loaded.set(true);
}

QCoro::Task<void> HandsFreeController::start()
{
    // Not a coroutine: the generation bump and the playing flag take effect on the call, before
    // any card is fetched.
    const int g = ++_shared->generation;
    update([](HandsFreeState &s) { s.playing = true; });
    return runStart(this, _shared, g);
}

QCoro::Task<void> HandsFreeController::runStart(HandsFreeController *self, std::shared_ptr<Shared> shared, int g)
{
    // A stale run returns without touching the state, which belongs to whichever operation bumped
    // the generation.
    const auto stale = [shared, g] { return !shared->alive || shared->generation != g; };
    const OneShot<bool> loaded = self->_settingsLoaded;
    // The wait makes count and mode the loaded ones rather than the defaults; both are read from
    // the state after it.
    co_await loaded.ready();
    if (stale())
        co_return;

    ProviderContainer &container = self->ref().container();
    const LearningRepositoryPtr repo = container.read(learningRepositoryProvider);
    const SettingsRepositoryPtr settings = self->_settings;
    const int count = self->state().cardCount;
    std::vector<LearningCard> cards;
    switch (self->state().cardMode) {
    case HandsFreeCardMode::learnt: {
        cards = co_await repo->getLearntCards(count);
        break;
    }
    case HandsFreeCardMode::favourite: {
        cards = co_await repo->getFavouriteCards(count);
        break;
    }
    case HandsFreeCardMode::newCards: {
        cards = co_await repo->getCardsToLearn(count);
        // New-card mode tops up with unseen cards: a count of 50 with 30 cards to learn asks for
        // 20 more at the learner's level and objective.
        if (int(cards.size()) < count) {
            const int level = co_await settings->level();
            const QString objective = co_await settings->learningObjective();
            auto readingVirgin = repo->getVirginCards(count - int(cards.size()), level, objective);
            for (auto &card : co_await std::move(readingVirgin))
                cards.push_back(std::move(card));
        }
        break;
    }
    }
    if (stale())
        co_return;

    // No cards: back to the settings with empty set for the screen, and current cleared so a later
    // main action starts afresh.
    if (cards.empty()) {
        self->update([](HandsFreeState &s) {
            s.current.reset();
            s.empty = true;
            s.phase = HandsFreePhase::settings;
            s.playing = false;
        });
        co_return;
    }

    const ReverseLearning reverse = co_await container.readFuture(reverseLearningProvider);
    if (stale())
        co_return;
    // The reverse setting is fixed for the run; playLoop copies it when it starts.
    self->_reverse = reverse;
    const bool single = self->state().cardMode == HandsFreeCardMode::newCards;
    self->_playlist = std::make_shared<HandsFreePlaylist>(cards, single);
    self->update([&cards](HandsFreeState &s) {
        s.cards = cards;
        s.empty = false;
    });
    // playLoop takes a generation of its own, which makes g stale; runStart does nothing after it.
    co_await playLoop(self, shared);
}

QCoro::Task<void> HandsFreeController::playLoop(HandsFreeController *self, std::shared_ptr<Shared> shared)
{
    // The bump here ends any earlier loop, so resume and previous can call playLoop directly
    // without stopping first.
    const int g = ++shared->generation;
    const std::shared_ptr<HandsFreePlaylist> playlist = self->_playlist;
    if (!playlist)
        co_return;
    const auto stale = [shared, g] { return !shared->alive || shared->generation != g; };
    const IsCancelled isCancelled = stale;
    const AudioControllerPtr audio = self->_audio;
    const ReverseLearning reverse = self->_reverse;
    // The prompt is the card's translation: its voice is the translation's language, which is
    // French, not the interface's, when the interface speaks the learned language.
    const QString language = self->ref().container().read(translationLanguageProvider);

    // The length is reread on each pass because advance inserts revisions into the queue.
    while (playlist->position() < playlist->length()) {
        if (stale())
            co_return;
        const int position = playlist->position();
        // Copied, since an insertion can reallocate the queue.
        const LearningCard card = playlist->at(position);
        const bool reversed = handsFreeReversed(reverse, card);
        self->update([&](HandsFreeState &s) {
            s.current = card;
            // The playlist reports 0 to 100; the state keeps 0 to 1.
            s.progress = playlist->progress() / 100.0;
            s.canPrevious = position > 0;
            s.phase = HandsFreePhase::question;
            s.playing = true;
        });

        const qint64 t0 = Clock::instance().nowMs();
        if (reversed) {
            co_await audio->playCard(card.card, true, isCancelled);
        } else {
            co_await speakTranslation(audio, card, isCancelled, language);
        }
        if (stale())
            co_return;

        // The prompt's own time counts into the thinking time; at least one second of pause.
        qint64 pause = qint64(self->state().thinkingSeconds) * 1000 - (Clock::instance().nowMs() - t0);
        // With 5 s of thinking time and a prompt of 1.8 s, the pause is 3200 ms; a prompt of 4.5 s
        // leaves 500, raised to 1000.
        if (pause <= 1000)
            pause = 1000;
        co_await delay(pause);
        if (stale())
            co_return;

        self->update([](HandsFreeState &s) { s.phase = HandsFreePhase::answer; });
        if (reversed) {
            co_await speakTranslation(audio, card, isCancelled, language);
        } else {
            co_await audio->playCard(card.card, true, isCancelled);
        }
        if (stale())
            co_return;
        co_await delay(1500);
        if (stale())
            co_return;
        // The card counts as played only after its answer and the last pause, so a pause or
        // previous before this point plays it again from the prompt.
        playlist->advance(Clock::instance().now());
    }
    // A finished run stops the sound and returns to the settings with full progress; current stays
    // set.
    if (stale())
        co_return;
    audio->stop();
    self->update([](HandsFreeState &s) {
        s.canPrevious = false;
        s.phase = HandsFreePhase::settings;
        s.playing = false;
        s.progress = 1.0;
    });
}

QCoro::Task<void> HandsFreeController::speakTranslation(AudioControllerPtr audio, LearningCard card, IsCancelled isCancelled,
                                                        QString language)
{
    // A blank translation skips the prompt sound; the thinking pause still follows.
    const QString text = card.card.translation.value_or(QString());
    if (text.trimmed().isEmpty())
        co_return;
    co_await audio->speakText(text, true, std::move(isCancelled), language);
}

QCoro::Task<void> HandsFreeController::pause()
{
    // The bump comes before the await, so the loop stops at its next check; the shared block is
    // copied because the controller may be disposed during the await.
    ++_shared->generation;
    auto shared = _shared;
    co_await stopAudio();
    // The phase stays question or answer, which makes the main action resume rather than start.
    if (shared->alive)
        update([](HandsFreeState &s) { s.playing = false; });
}

QCoro::Task<void> HandsFreeController::resume()
{
    // Without a playlist, or after openSettings cleared current, a resume starts a new run;
    // otherwise the loop restarts at the position and plays that card again from its prompt.
    if (!_playlist || !state().current)
        return start();
    return playLoop(this, _shared);
}

void HandsFreeController::replay()
{
    if (const auto &card = state().current; card && _audio)
        startDetached(_audio->playCard(card->card));
}

QCoro::Task<void> HandsFreeController::previous()
{
    // An already finished task, so callers can always await the result.
    if (!_playlist)
        return []() -> QCoro::Task<void> { co_return; }();
    // The card before the position is unplayed, and the new loop starts on it.
    _playlist->previous();
    return playLoop(this, _shared);
}

QCoro::Task<void> HandsFreeController::openSettings()
{
    // Like pause, but current is cleared, so the next main action starts a new run.
    ++_shared->generation;
    auto shared = _shared;
    co_await stopAudio();
    if (shared->alive) {
        update([](HandsFreeState &s) {
            s.current.reset();
            s.phase = HandsFreePhase::settings;
            s.playing = false;
        });
    }
}

QCoro::Task<void> HandsFreeController::setCardCount(int count)
{
    // Only the upper bound applies here; a stored count under 2 is raised to 2 when the settings
    // are next loaded.
    const int capped = std::min(count, 200);
    auto shared = _shared;
    co_await _settings->setVariable(hands_free_keys::cardCount, QString::number(capped));
    if (shared->alive)
        update([capped](HandsFreeState &s) { s.cardCount = capped; });
}

QCoro::Task<void> HandsFreeController::setCardMode(HandsFreeCardMode mode)
{
    auto shared = _shared;
    co_await _settings->setVariable(hands_free_keys::cardMode, QString::number(handsFreeCardModeCode(mode)));
    if (shared->alive)
        update([mode](HandsFreeState &s) { s.cardMode = mode; });
}

QCoro::Task<void> HandsFreeController::setThinkingSeconds(int seconds)
{
    auto shared = _shared;
    // Stored in milliseconds, as the migration writes it: 5 becomes "5000".
    co_await _settings->setVariable(hands_free_keys::thinkingTime, QString::number(qint64(seconds) * 1000));
    if (shared->alive)
        update([seconds](HandsFreeState &s) { s.thinkingSeconds = seconds; });
}

const NotifierProvider<HandsFreeController> handsFreeControllerProvider(
    QStringLiteral("handsFreeControllerProvider"), [] { return std::make_unique<HandsFreeController>(); }, true);

} // namespace tolva
