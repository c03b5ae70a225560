#pragma once

// The progress tab ("/progress"): the coach banner with the learner's pace, the three figures,
// the more-information sheet and the tiles to the detailed views.

#include "core/state/provider_scope.h"
#include "features/progress/progress_providers.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace tolva {

class AppLocalizations;

// One decimal digit unless the value is whole; halves round up (0.25 gives "0.3").
QString progressFormatRate(double value);

// The coach banner as styled text (the counts in bold, the rest escaped).
QString progressCoachText(const AppLocalizations &texts, const ProgressDetails &details);

// The more-information text, plain.
QString progressMoreInfoText(const AppLocalizations &texts, const ProgressDetails &details);

class ProgressScreenModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int shown READ shown NOTIFY changed)
    Q_PROPERTY(QString coachAvatar READ coachAvatar NOTIFY changed)
    Q_PROPERTY(QString coachText READ coachText NOTIFY changed)
    Q_PROPERTY(QString knownText READ knownText NOTIFY changed)
    Q_PROPERTY(QString matureText READ matureText NOTIFY changed)
    Q_PROPERTY(QString streakText READ streakText NOTIFY changed)
    // The streak as a screen reader says it, with its unit ("2 days").
    Q_PROPERTY(QString streakSpoken READ streakSpoken NOTIFY changed)
    Q_PROPERTY(QString moreInfoText READ moreInfoText NOTIFY changed)
    Q_PROPERTY(bool showLeaderboard READ showLeaderboard NOTIFY changed)
    // The tile that offers to create an account: only to a learner known to be signed out.
    Q_PROPERTY(bool showSaveProgress READ showSaveProgress NOTIFY changed)
public:
    explicit ProgressScreenModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);

    int shown() const { return _shown; }
    QString coachAvatar() const;
    QString coachText() const;
    QString knownText() const;
    QString matureText() const;
    QString streakText() const;
    QString streakSpoken() const;
    QString moreInfoText() const;
    bool showLeaderboard() const { return _leaderboard; }
    bool showSaveProgress() const { return _signedOut; }

    // The tiles, by name: "bonus", "categories", "levels", "graph", "saveProgress", "leaderboard".
    Q_INVOKABLE void openTile(const QString &tile);
    Q_INVOKABLE void retry();

signals:
    void changed();
    // The leaderboards could not be opened: the view shows this dialog.
    void leaderboardTroubleRequested(const QString &title, const QString &message, const QString &closeLabel);

private:
    static QCoro::Task<void> openLeaderboard(QPointer<ProgressScreenModel> self);

    int _shown = 0;
    std::optional<ProgressDetails> _details;
    bool _leaderboard = false;
    bool _signedOut = false;
};

} // namespace tolva
