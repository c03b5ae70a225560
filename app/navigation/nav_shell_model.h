#pragma once

// The tab shell: five tabs on a bottom bar on narrow windows, a side rail with more entries on
// wide ones; the second tab follows the cards due for review and starts a review session when
// reviews wait; leaving a running hands-free playback asks first.

#include "core/state/provider_scope.h"
#include "navigation/app_router.h"
#include "navigation/nav_entries_model.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace tolva {

class NavShellModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int currentBranch READ currentBranch NOTIFY changed)
    Q_PROPERTY(QString location READ location NOTIFY changed)
    Q_PROPERTY(bool reviewMode READ reviewMode NOTIFY changed)
    Q_PROPERTY(bool hasBadge READ hasBadge NOTIFY changed)
    Q_PROPERTY(QString badge READ badge NOTIFY changed)
    Q_PROPERTY(bool prototype READ prototype NOTIFY changed)
    // The five tabs of the bar and the entries of the rail (roles of NavEntriesModel).
    Q_PROPERTY(QAbstractItemModel *tabs READ tabModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel *wideEntries READ wideEntryModel CONSTANT)
    // The item the home tutorial's coach mark shows over, and the icon of the second tab (of
    // the bar or the rail) that it points at.
    Q_PROPERTY(QObject *tutorialHost READ tutorialHost WRITE setTutorialHost NOTIFY tutorialTargetChanged)
    Q_PROPERTY(QObject *reviewTabTarget READ reviewTabTarget WRITE setReviewTabTarget NOTIFY tutorialTargetChanged)
public:
    enum Layout { Bar, Rail, ExtendedRail };
    Q_ENUM(Layout)

    explicit NavShellModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);

    int currentBranch() const { return _router ? _router->currentBranch() : 0; }
    // The shell's own location (its branch's page), also while a page lies above the shell.
    QString location() const { return _router ? _router->shellPath() : QStringLiteral("/"); }
    bool reviewMode() const { return _reviewMode; }
    bool hasBadge() const { return _badge.has_value(); }
    QString badge() const { return _badge.value_or(QString()); }
    bool prototype() const { return _prototype; }
    const std::vector<NavEntry> &tabs() const { return _tabs->entries(); }
    const std::vector<NavEntry> &wideEntries() const { return _wideEntries->entries(); }
    NavEntriesModel *tabModel() const { return _tabs; }
    NavEntriesModel *wideEntryModel() const { return _wideEntries; }
    QObject *tutorialHost() const { return _tutorialHost; }
    void setTutorialHost(QObject *host);
    QObject *reviewTabTarget() const { return _reviewTabTarget; }
    void setReviewTabTarget(QObject *target);
    bool homeTutorialScheduled() const { return _homeTutorialScheduled; }

    // Wide from 700 × 500 (both); the rail is extended from 1024 wide.
    Q_INVOKABLE static Layout layoutFor(qreal width, qreal height);
    // Chooses a tab of the bar or a tab entry of the rail (after the selection haptic).
    Q_INVOKABLE void selectTab(int index);
    // Runs the action of a rail entry by its id.
    Q_INVOKABLE void activateEntry(const QString &id);
    // On a wide window the hub of the fifth tab is not shown: its entries are in the rail.
    Q_INVOKABLE void leaveHubOnWide();
    // The answer of the leave confirmation: true, false or null.
    Q_INVOKABLE void answerLeave(const QVariant &answer);
    // The answer of a notice shown over the shell: true, false or null.
    Q_INVOKABLE void answerNotice(const QVariant &answer);

signals:
    void changed();
    void tutorialTargetChanged();
    void confirmLeaveRequested(const QString &title, const QString &content, const QString &confirmLabel,
                               const QString &cancelLabel);
    void noticeRequested(const QString &title, const QString &content, const QString &confirmLabel,
                         const QString &cancelLabel);

private:
    static QCoro::Task<std::optional<bool>> askNotice(QPointer<NavShellModel> self, QString title, QString content,
                                                      QString confirm, QString cancel);
    void recompute();
    void maybeScheduleHomeTutorial(const QString &location);
    static QCoro::Task<void> runHomeTutorial(QPointer<NavShellModel> self);
    QString secondaryLocation() const;
    std::vector<NavEntry> buildTabs() const;
    std::vector<NavEntry> buildWideEntries() const;
    static QCoro::Task<bool> mayLeave(QPointer<NavShellModel> self, QString location);
    static QCoro::Task<void> openGuarded(QPointer<NavShellModel> self, QString location, QString id);
    static QCoro::Task<void> selectTabGuarded(QPointer<NavShellModel> self, int index, bool reviewMode, QString location);

    NavEntriesModel *_tabs = new NavEntriesModel(this);
    NavEntriesModel *_wideEntries = new NavEntriesModel(this);
    AppRouterPtr _router;
    bool _reviewMode = false;
    bool _prototype = false;
    std::optional<QString> _badge;
    bool _dialogsVisible = true;
    bool _academyVisible = false;
    std::shared_ptr<PageResult> _leaveAnswer;
    std::shared_ptr<PageResult> _noticeAnswer;
    bool _homeTutorialScheduled = false;
    QPointer<QObject> _tutorialHost;
    QPointer<QObject> _reviewTabTarget;
};

} // namespace tolva
