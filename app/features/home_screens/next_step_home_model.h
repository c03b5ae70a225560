#pragma once

// The next-step home: the greeting, the next-step card and its actions, the progress strip,
// the reviewed-cards week chart, the themes in progress and the shortcuts. It reports each new
// state it shows once (analytics and the home funnel) and schedules the home tutorial once.

#include "core/one_shot.h"
#include "core/state/list_rows.h"
#include "core/state/provider_scope.h"
#include "features/home_screens/home_next_step.h"
#include "features/progress/progress_rows_model.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace tolva {

// The seven days of the week, Monday first: the strip's dots and the chart's bars.
class HomeWeekModel : public RowListModel {
    Q_OBJECT
public:
    enum Role { DayNameRole = Qt::UserRole + 1, ActiveRole, IsTodayRole, ValueRole, BarHeightRole, BarKindRole, ShowValueRole };
    struct Day {
        QString name;
        bool active = false; // the dot is filled
        bool isToday = false;
        HomeBar bar;
        bool operator==(const Day &) const = default;
    };
    using RowListModel::RowListModel;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(_days.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setDays(std::vector<Day> days) { replaceListRows(_days, std::move(days)); }
    const std::vector<Day> &days() const { return _days; }

private:
    std::vector<Day> _days;
};

class NextStepHomeModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int shown READ shown NOTIFY changed)
    // Which of the two home providers a retry recomputes.
    Q_PROPERTY(QString stateKey READ stateKey NOTIFY changed)
    Q_PROPERTY(QString coachAvatar READ coachAvatar NOTIFY changed)
    Q_PROPERTY(QString greetingTitle READ greetingTitle NOTIFY changed)
    Q_PROPERTY(QString greetingSubtitle READ greetingSubtitle NOTIFY changed)
    // The card: {done, header, title, meta, primaryLabel, segmentCount, segmentDone,
    // whyManyLabel, learnNewLabel, doneTitle, doneLine, learnMoreLabel}.
    Q_PROPERTY(QVariantMap card READ card NOTIFY changed)
    // The strip.
    Q_PROPERTY(QString streakText READ streakText NOTIFY changed)
    Q_PROPERTY(bool hasGoal READ hasGoal NOTIFY changed)
    Q_PROPERTY(QString goalText READ goalText NOTIFY changed)
    Q_PROPERTY(double goalFraction READ goalFraction NOTIFY changed)
    Q_PROPERTY(QString knownText READ knownText NOTIFY changed)
    Q_PROPERTY(QString learnedThisWeekText READ learnedThisWeekText NOTIFY changed)
    Q_PROPERTY(QString matureText READ matureText NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *week READ week CONSTANT)
    // The week as a screen reader says it (the days practised).
    Q_PROPERTY(QString weekSpoken READ weekSpoken NOTIFY changed)
    // The chart (wide layout, once something is known).
    Q_PROPERTY(bool showChart READ showChart NOTIFY changed)
    Q_PROPERTY(QString chartValue READ chartValue NOTIFY changed)
    // The themes (wide layout, when there is one).
    Q_PROPERTY(bool wide READ wide WRITE setWide NOTIFY changed)
    Q_PROPERTY(bool showThemes READ showThemes NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel *themes READ themes CONSTANT)
    Q_PROPERTY(QAbstractItemModel *shortcuts READ shortcuts CONSTANT)
    // The page item that hosts the coach mark and the card it points at.
    Q_PROPERTY(QObject *tutorialHost READ tutorialHost WRITE setTutorialHost NOTIFY tutorialChanged)
    Q_PROPERTY(QObject *tutorialTarget READ tutorialTarget WRITE setTutorialTarget NOTIFY tutorialChanged)
public:
    explicit NextStepHomeModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);

    int shown() const { return _shown; }
    QString stateKey() const { return _state ? _state->analyticsKey() : QString(); }
    QString coachAvatar() const;
    QString greetingTitle() const { return _greeting.title; }
    QString greetingSubtitle() const { return _greeting.subtitle; }
    QVariantMap card() const;
    const NextStepCardTexts &cardTexts() const { return _card; }
    QString streakText() const { return _streakText; }
    bool hasGoal() const { return _progress && _progress->dailyGoal.has_value(); }
    QString goalText() const { return _goalText; }
    double goalFraction() const;
    QString knownText() const;
    QString learnedThisWeekText() const;
    QString matureText() const;
    HomeWeekModel *week() const { return _week; }
    QString weekSpoken() const { return _weekSpoken; }
    bool showChart() const { return _progress && _progress->known != 0; }
    QString chartValue() const;
    bool wide() const { return _wide; }
    void setWide(bool wide);
    bool showThemes() const { return _wide && !_themes.empty(); }
    ProgressRowsModel *themes() const { return _themeRows; }
    ProgressRowsModel *shortcuts() const { return _shortcutRows; }
    QObject *tutorialHost() const { return _tutorialHost; }
    void setTutorialHost(QObject *host);
    QObject *tutorialTarget() const { return _tutorialTarget; }
    void setTutorialTarget(QObject *target);

    Q_INVOKABLE static bool isWide(double width, double height) { return isWideHome(QSizeF(width, height)); }
    // NextStepAction: 0 primary, 1 learnNew, 2 learnMore, 3 catchUpTips.
    Q_INVOKABLE void act(int action);
    Q_INVOKABLE void openShortcut(int row);
    Q_INVOKABLE void openConversationPractice();
    Q_INVOKABLE void openProgress();
    Q_INVOKABLE void openThemes();
    Q_INVOKABLE void retry();

    // The running resume and tutorial, for tests.
    QCoro::Task<void> resuming() const;
    QCoro::Task<void> tutorial() const;

signals:
    void changed();
    void tutorialChanged();

private:
    void recompute();
    void onStateShown(const HomeState &state);
    void openTarget(const QString &target, const QString &location);
    static QCoro::Task<void> resume(QPointer<NextStepHomeModel> self);
    static QCoro::Task<void> runTutorial(QPointer<NextStepHomeModel> self, QString messageKey);

    int _shown = 0;
    bool _progressFailed = false;
    std::optional<HomeState> _state;
    std::optional<HomeProgress> _progress;
    std::optional<QString> _firstName;
    std::optional<HomeProfile> _profile;
    std::optional<CategoryRow> _lessons;
    bool _hasDialogs = false;
    std::vector<StatItem> _themes;
    bool _wide = false;
    HomeGreeting _greeting;
    NextStepCardTexts _card;
    QString _streakText;
    QString _goalText;
    QString _weekSpoken;
    std::optional<QString> _lastReported;
    bool _tutorialScheduled = false;
    QPointer<QObject> _tutorialHost;
    QPointer<QObject> _tutorialTarget;
    HomeWeekModel *_week = new HomeWeekModel(this);
    ProgressRowsModel *_themeRows = new ProgressRowsModel(this);
    ProgressRowsModel *_shortcutRows = new ProgressRowsModel(this);
    std::vector<HomeShortcut> _shortcuts;
    OneShot<> _resuming;
    OneShot<> _tutorial;
};

} // namespace tolva
