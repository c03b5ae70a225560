#pragma once

// The view shown when a session has no card left: it plays the reward sound, records the end
// (completion event, review-prompt count and its prompt two seconds later, the first-session
// attribution event), and reports what is due tomorrow, the known cards, the streak, the bonus
// the session unlocked, and whether more reviews are waiting.

#include "core/clock.h"
#include "core/state/provider_scope.h"
#include "features/learning/learning_counters.h"
#include "features/learning_screens/session_end_stats.h"
#include "features/learning_screens/session_mode.h"

#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace tolva {

struct DurationUnits;

// Replaces every <span class="KEY ...">...</span> of `text` by `value` (taken literally); KEY is
// the span's first class, whole.
QString fillMessageSpan(const QString &text, const QString &key, const QString &value);

class SessionEndModel : public tolva::ProviderModel, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString mode READ modeName WRITE setModeName NOTIFY changed)
    // Shows the figures given by showPreview and records nothing (render tool, tests).
    Q_PROPERTY(bool standalone MEMBER _standalone NOTIFY changed)
    // TolvaAsyncViewState of the end-of-session figures.
    Q_PROPERTY(int shown READ shown NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool showsStreak READ showsStreak NOTIFY changed)
    Q_PROPERTY(QString streakText READ streakText NOTIFY changed)
    Q_PROPERTY(bool hasBonus READ hasBonus NOTIFY changed)
    Q_PROPERTY(QString bonusTitle READ bonusTitle NOTIFY changed)
    Q_PROPERTY(QString bonusSubtitle READ bonusSubtitle NOTIFY changed)
    // Reviews are still due after a review session: the text and the button to go on.
    Q_PROPERTY(bool showsContinue READ showsContinue NOTIFY changed)
    Q_PROPERTY(QString continueText READ continueText NOTIFY changed)
    Q_PROPERTY(QString flagAsset READ flagAsset NOTIFY changed)
public:
    explicit SessionEndModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);
    // Going away cancels the pending review prompt.
    ~SessionEndModel() override;

    void classBegin() override {}
    void componentComplete() override;

    QString modeName() const { return sessionModeName(_mode); }
    void setModeName(const QString &name);
    int shown() const;
    QString message() const;
    bool showsStreak() const { return _stats && _mode != SessionMode::review; }
    QString streakText() const;
    bool hasBonus() const { return _bonus.has_value(); }
    QString bonusTitle() const;
    QString bonusSubtitle() const;
    bool showsContinue() const { return _stats && _mode == SessionMode::review && _stats->toReviewNow > 0; }
    QString continueText() const;
    QString flagAsset() const { return _flagAsset; }
    // The review prompt is waiting for its two seconds.

    Q_INVOKABLE void continueReviewing();
    Q_INVOKABLE void goHome();
    Q_INVOKABLE void openBonus();
    Q_INVOKABLE void retry();
    // Without the session: {avgTimeByDaySeconds, known, knownIn3Months, mature, streak,
    // toReviewNow, toReviewTomorrow}, and a bonus {cardId, title, subtitle} or an empty map.
    Q_INVOKABLE void showPreview(const QVariantMap &stats, const QVariantMap &bonus);

signals:
    void changed();

private:
    QCoro::Task<void> logSessionCompleted(SessionMode mode, int successCount, bool struggled);
    QCoro::Task<void> logFirstSession(SessionMode mode, int successCount);
    QString text(const QString &key, const QVariantList &args = {}) const;

    SessionMode _mode = SessionMode::learnNewCards;
    bool _standalone = false;
    bool _started = false;
    AsyncValue<EndSessionStats> _statsValue = AsyncValue<EndSessionStats>::loading();
    std::optional<EndSessionStats> _stats;
    std::optional<UnlockedBonus> _bonus;
    QString _flagAsset;
    std::shared_ptr<TimerHandle> _promptTimer;
};

} // namespace tolva
