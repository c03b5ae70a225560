#pragma once

// Changing the learner's course, and the interface language of the current course. Every entry
// point that changes course goes through LanguageSwitcher::switchTo: it obtains the content in
// the right translation, opens the course's own database, installs the content, carries the
// learner's data over, makes the new database current and refreshes what depends on the course.

#include "features/onboarding/language_choice_keys.h"
#include "features/content/content_steps.h"
#include "features/product/course.h"
#include "core/one_shot.h"
#include "core/state/provider_container.h"
#include "features/languages/language_content_cache.h"

#include <optional>

namespace tolva {

enum class LanguageSwitchPhase { idle, downloading, applying };

struct LanguageSwitchProgress {
    LanguageSwitchPhase phase = LanguageSwitchPhase::idle;
    // Received / total, only while downloading with a known total.
    std::optional<double> fraction;
    bool operator==(const LanguageSwitchProgress &) const = default;
};

class LanguageSwitchProgressNotifier : public Notifier<LanguageSwitchProgress> {
public:
    LanguageSwitchProgress build() override { return {}; }
    void set(LanguageSwitchPhase phase, std::optional<double> fraction = std::nullopt) { setState({phase, fraction}); }
};
extern const NotifierProvider<LanguageSwitchProgressNotifier> languageSwitchProgressProvider;

// A counter that moves once per completed course switch.
class CourseSwitched : public Notifier<int> {
public:
    int build() override { return 0; }
    void publish() { setState(state() + 1); }
};
extern const NotifierProvider<CourseSwitched> courseSwitchedProvider;

extern const Provider<std::shared_ptr<LanguageContentCache>> languageContentCacheProvider;
extern const Provider<LegacyFinder> legacyTolvaDbFinderProvider;

// The switcher's data: nothing to tell but that no switch runs. (QCoro's task cannot carry
// std::monostate.)
struct SwitcherIdle {
    bool operator==(const SwitcherIdle &) const = default;
};

// Loading while a switch runs, the switch's error after a failure, data otherwise.
class LanguageSwitcher : public AsyncNotifier<SwitcherIdle> {
public:
    LanguageSwitcher();
    ~LanguageSwitcher() override;

    QCoro::Task<SwitcherIdle> build() override;

    // Completes when this switch has finished; fails with its exception. Switches run one
    // after the other in the order asked; a failed one does not hold up the next.
    QCoro::Task<void> switchTo(Course course);
    // Changes the interface language of the current course (and so the translation of its
    // content). It waits behind a course switch that runs: both change the current database.
    QCoro::Task<void> switchInterface(QString ui);
    // Waits up to 60 s for a running switch, then switches to `course` if needed; answers
    // whether `course` is current afterwards.
    QCoro::Task<bool> ensureTarget(Course course);

    bool isLoading() const { return state().isLoading(); }

private:
    // Runs `step` after the previous queued step has ended, whatever its outcome.
    QCoro::Task<void> enqueue(std::function<QCoro::Task<void>()> step);
    QCoro::Task<void> runSwitch(Course course);
    // Loading while `body` runs, then its error or data; the progress returns to idle.
    QCoro::Task<void> runLoading(std::function<QCoro::Task<void>()> body);
    QCoro::Task<void> switchBody(Course course);
    QCoro::Task<QString> fetchContent(std::shared_ptr<LanguageContentCache> cache, Course course, QString translation);
    QCoro::Task<void> runInterfaceSwitch(QString ui);
    QCoro::Task<void> interfaceBody(QString ui);
    void setProgress(LanguageSwitchPhase phase, std::optional<double> fraction = std::nullopt);
    ProviderContainer &container();

    OneShot<> _chainEnd;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
extern const AsyncNotifierProvider<LanguageSwitcher> languageSwitcherProvider;

} // namespace tolva
