#pragma once

// Coach marks: a veil over the window with a spotlight hole around one item and a bubble with
// the mascot, a message, step dots and buttons, one step after the other. The controller here
// holds the sequence and the result; CoachMarkOverlayView.qml draws it.

#include "core/qml_singleton.h"

#include <QCoroTask>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolva {

namespace CoachMarkEnums {
Q_NAMESPACE
QML_ELEMENT
enum class CoachMarkShape { RoundedRect, Circle };
Q_ENUM_NS(CoachMarkShape)
enum class CoachMarkPlacement { Auto, Above, Below };
Q_ENUM_NS(CoachMarkPlacement)
enum class CoachMarkResult { Completed, Skipped, Dismissed };
Q_ENUM_NS(CoachMarkResult)
} // namespace CoachMarkEnums
using CoachMarkEnums::CoachMarkPlacement;
using CoachMarkEnums::CoachMarkResult;
using CoachMarkEnums::CoachMarkShape;

struct CoachMarkStep {
    // The item to highlight (the QML item that the screen marked as the target).
    QPointer<QObject> targetKey;
    QString message;
    // What a screen reader says in place of the message, when the message speaks of tapping the
    // target ("Tap here…"), which a keyboard does not do; empty: the message.
    QString spokenMessage;
    CoachMarkShape shape = CoachMarkShape::RoundedRect;
    CoachMarkPlacement placement = CoachMarkPlacement::Auto;
    qreal padding = 8;
    qreal radius = 12;
};

// Where the hole and the bubble go for one step on one screen.
struct CoachMarkLayout {
    enum class Bubble { Centered, Above, Below };
    bool hasTarget = false;
    QRectF target;  // the target's rectangle enlarged by the padding
    QRectF hole;    // the hole's bounds (for a circle, the square around it)
    bool circle = false;
    qreal holeRadius = 0;
    Bubble bubble = Bubble::Centered;
    qreal bubbleX = 16;
    qreal bubbleWidth = 0;
    qreal bubbleTop = 0;    // below the target
    qreal bubbleBottom = 0; // above the target: distance from the screen's bottom edge
    qreal maxBubbleHeight = 0;
};

// `targetRect` is the target's box in screen coordinates, none when it cannot be measured.
CoachMarkLayout coachMarkLayout(const CoachMarkStep &step, QSizeF screen, qreal safeTop, qreal safeBottom,
                                std::optional<QRectF> targetRect);

// Tells awaiting tasks of the end; it outlives the controller while a task awaits it.
class CoachMarkEndNotifier : public QObject {
    Q_OBJECT
signals:
    void ended(int result);
};

class CoachMarkController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by CoachMark.show")
    Q_PROPERTY(int index READ index NOTIFY indexChanged)
    Q_PROPERTY(int count READ count CONSTANT)
    Q_PROPERTY(bool isLast READ isLast NOTIFY indexChanged)
    Q_PROPERTY(QString message READ message NOTIFY indexChanged)
    Q_PROPERTY(QString spokenMessage READ spokenMessage NOTIFY indexChanged)
    Q_PROPERTY(QObject *target READ target NOTIFY indexChanged)
    Q_PROPERTY(bool finished READ finished NOTIFY finishedChanged)
    Q_PROPERTY(int result READ resultValue NOTIFY finishedChanged)
    Q_PROPERTY(bool hostRouteCurrent READ hostRouteCurrent NOTIFY hostRouteCurrentChanged)
    Q_PROPERTY(QString nextLabel MEMBER _nextLabel CONSTANT)
    Q_PROPERTY(QString doneLabel MEMBER _doneLabel CONSTANT)
    Q_PROPERTY(QString skipLabel MEMBER _skipLabel CONSTANT)
    Q_PROPERTY(QString avatarAsset MEMBER _avatarAsset CONSTANT)
public:
    struct Labels {
        QString next, done, skip;
    };
    CoachMarkController(std::vector<CoachMarkStep> steps, QString avatarAsset, Labels labels,
                        QObject *routeListenable = nullptr, std::function<bool()> isHostRouteCurrent = {},
                        QObject *parent = nullptr);
    // A coach mark that goes away unfinished (its page was destroyed) ends as dismissed, so
    // that whoever awaits it is not left waiting.
    ~CoachMarkController() override;

    int index() const { return _index; }
    int count() const { return int(_steps.size()); }
    bool isLast() const { return _index >= count() - 1; }
    QString message() const;
    QString spokenMessage() const;
    QObject *target() const;
    bool finished() const { return _result.has_value(); }
    std::optional<CoachMarkResult> result() const { return _result; }
    int resultValue() const { return _result ? int(*_result) : -1; }
    bool hostRouteCurrent() const { return _hostRouteCurrent; }
    const CoachMarkStep &currentStep() const { return _steps.at(size_t(_index)); }

    // The main button, and any tap on the veil or in the hole.
    Q_INVOKABLE void next();
    // The skip button.
    Q_INVOKABLE void skip();
    // Ends with `dismissed`, for callers that abandon the tutorial.
    Q_INVOKABLE void dismiss() { finish(CoachMarkResult::Dismissed); }
    // Asks the host-route callback again (the router changed).
    Q_INVOKABLE void refreshHostRoute();

    // Layout of the current step for the overlay; `target` is an invalid rectangle when the
    // target cannot be measured.
    Q_INVOKABLE QVariantMap layout(qreal screenWidth, qreal screenHeight, qreal safeTop, qreal safeBottom,
                                   const QRectF &target) const;

    // Completes when the coach mark ends.
    QCoro::Task<CoachMarkResult> waitForResult();

signals:
    void indexChanged();
    void finishedChanged();
    void hostRouteCurrentChanged();
    void ended(int result);

private:
    void finish(CoachMarkResult result);

    std::vector<CoachMarkStep> _steps;
    int _index = 0;
    std::optional<CoachMarkResult> _result;
    QString _avatarAsset, _nextLabel, _doneLabel, _skipLabel;
    std::function<bool()> _isHostRouteCurrent;
    bool _hostRouteCurrent = true;
    std::shared_ptr<CoachMarkEndNotifier> _endNotifier = std::make_shared<CoachMarkEndNotifier>();
};

// `CoachMark` in QML: shows a coach mark over the window of `host`.
class CoachMark : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static CoachMark *create(QQmlEngine *, QJSEngine *) { return applicationQmlSingleton<CoachMark>(); }

private:
public:
    explicit CoachMark(QObject *parent)
        : QObject(parent)
    {
    }

    // Steps are objects with `target`, `message`, `shape`, `placement`, `padding`, `radius`.
    // `isHostRouteCurrent` is a function or undefined; `routeListenable` any object whose
    // signals mean the route changed. Returns the controller; its `ended` signal gives the result.
    Q_INVOKABLE tolva::CoachMarkController *show(QObject *host, const QVariantList &steps, const QString &avatarAsset,
                                                 const QString &nextLabel, const QString &doneLabel,
                                                 const QString &skipLabel, QObject *routeListenable = nullptr,
                                                 QJSValue isHostRouteCurrent = {});

    // The same for C++ callers.
    static CoachMarkController *show(QObject *host, std::vector<CoachMarkStep> steps, const QString &avatarAsset,
                                     CoachMarkController::Labels labels, QObject *routeListenable = nullptr,
                                     std::function<bool()> isHostRouteCurrent = {});

    static CoachMarkStep stepFromVariant(const QVariantMap &map);
};

} // namespace tolva
