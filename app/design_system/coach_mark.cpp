/*
 * Lays out and drives coach marks. coachMarkLayout turns a step, the screen size, the safe insets
 * and the target's box into the hole and bubble geometry, and the controller walks its steps and
 * ends once with a result. CoachMark::show builds the controller as a child of the host and
 * creates the QML overlay as the controller's child, deleted on the end. Every end goes through
 * finish(), which emits both the controller's ended signal and the shared notifier's. Tasks in
 * waitForResult() therefore resume even when the controller is destroyed first, because the
 * destructor dismisses.
 */
#include "design_system/coach_mark.h"

#include "core/log.h"

#include <QCoroSignal>
#include <QQmlComponent>
#include <QQmlEngine>

#include <algorithm>

namespace tolva {

namespace {

constexpr qreal kSideMargin = 16;
// On a wide window the bubble keeps the width of a phone's: spread over the window, its message
// ran on one long line and its buttons went far from it.
constexpr qreal kMaxBubbleWidth = 480;
// Space between the padded target and the bubble's near edge.
constexpr qreal kGap = 16;
// Below this much room on either side of the target, the bubble would leave the screen.
constexpr qreal kMinBubbleRoom = 160;

} // namespace

CoachMarkLayout coachMarkLayout(const CoachMarkStep &step, QSizeF screen, qreal safeTop, qreal safeBottom,
                                std::optional<QRectF> targetRect)
{
    CoachMarkLayout l;
    // On a 360-wide screen the bubble is 328 wide and starts at 16; on a 1200-wide one it is
    // capped at 480 and starts at 360; below 32 wide the clamp gives 0.
    l.bubbleWidth = std::clamp<qreal>(screen.width() - 2 * kSideMargin, 0, kMaxBubbleWidth);
    l.bubbleX = (screen.width() - l.bubbleWidth) / 2;
    // Height left between the safe insets, less a fixed 32, never negative.
    l.maxBubbleHeight = std::max<qreal>(0, screen.height() - safeTop - safeBottom - 32);
    // Without a measured target the bubble keeps the default centred placement and there is no
    // hole.
    if (!targetRect)
        return l;

    l.hasTarget = true;
    // Padding grows the target on every side: a 100×40 box with padding 8 becomes 116×56, starting
    // 8 further up and left.
    l.target = targetRect->adjusted(-step.padding, -step.padding, step.padding, step.padding);
    // Under or over its target, inside the window.
    l.bubbleX = std::clamp<qreal>(l.target.center().x() - l.bubbleWidth / 2, kSideMargin,
                                  std::max<qreal>(kSideMargin, screen.width() - kSideMargin - l.bubbleWidth));
    l.circle = step.shape == CoachMarkShape::Circle;
    if (l.circle) {
        // A circle takes the padded box's longer side as its diameter, centred on the box, so a
        // 116×56 target gets a 116 square hole of radius 58.
        const qreal d = std::max(l.target.width(), l.target.height());
        l.hole = QRectF(l.target.center().x() - d / 2, l.target.center().y() - d / 2, d, d);
        l.holeRadius = d / 2;
    } else {
        l.hole = l.target;
        // The corner radius comes straight from the step, not clamped to the hole's size.
        l.holeRadius = step.radius;
    }

    // Free room above and below the padded target inside the safe insets; either is negative when
    // the target crosses an inset.
    const qreal above = l.target.top() - safeTop;
    const qreal below = screen.height() - safeBottom - l.target.bottom();
    // Auto prefers below on a tie; an explicit Above or Below is kept whatever the room.
    const bool goesBelow = step.placement == CoachMarkPlacement::Below
        || (step.placement == CoachMarkPlacement::Auto && below >= above);
    // Only Auto falls back. With above 40 and below 100, neither side reaches 160, so the bubble
    // ends kGap above the target's bottom edge, covering it, but never lower than kGap above the
    // safe bottom inset.
    if (step.placement == CoachMarkPlacement::Auto && std::max(above, below) < kMinBubbleRoom) {
        // A target that fills the screen (a whole list): the bubble covers its lower part.
        l.bubble = CoachMarkLayout::Bubble::Above;
        l.bubbleBottom = std::max(screen.height() - l.target.bottom(), safeBottom) + kGap;
    } else if (goesBelow) {
        l.bubble = CoachMarkLayout::Bubble::Below;
        l.bubbleTop = l.target.bottom() + kGap;
    } else {
        l.bubble = CoachMarkLayout::Bubble::Above;
        // Counted from the screen's bottom edge: on an 800-high screen a target whose top is at
        // 500 gives 316, leaving kGap between bubble and target.
        l.bubbleBottom = screen.height() - l.target.top() + kGap;
    }
    return l;
}

CoachMarkController::CoachMarkController(std::vector<CoachMarkStep> steps, QString avatarAsset, Labels labels,
                                         QObject *routeListenable, std::function<bool()> isHostRouteCurrent,
                                         QObject *parent)
    : QObject(parent)
    , _steps(std::move(steps))
    , _avatarAsset(std::move(avatarAsset))
    , _nextLabel(std::move(labels.next))
    , _doneLabel(std::move(labels.done))
    , _skipLabel(std::move(labels.skip))
    , _isHostRouteCurrent(std::move(isHostRouteCurrent))
{
    if (routeListenable) {
        // Any signal of the router means the route may have changed.
        const QMetaObject *meta = routeListenable->metaObject();
        // The slot is looked up by signature so connect() can pair it with signals that are only
        // known at run time.
        const QMetaMethod refresh = metaObject()->method(metaObject()->indexOfSlot("refreshHostRoute()"));
        // Starts past QObject's own methods, so destroyed() and objectNameChanged() are skipped,
        // while every signal declared by the router's classes above QObject is hooked.
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
            const QMetaMethod m = meta->method(i);
            if (m.methodType() == QMetaMethod::Signal)
                connect(routeListenable, m, this, refresh);
        }
    }
    // Takes the first answer from the callback; with no callback the route counts as current.
    refreshHostRoute();
}

CoachMarkController::~CoachMarkController()
{
    // finish() does nothing once a result exists, so a coach mark that already ended keeps its
    // result.
    finish(CoachMarkResult::Dismissed);
}

QString CoachMarkController::message() const
{
    // With no steps, currentStep() would throw from at(), so each accessor checks for an empty
    // list first.
    return _steps.empty() ? QString() : currentStep().message;
}

QString CoachMarkController::spokenMessage() const
{
    if (_steps.empty())
        return QString();
    return currentStep().spokenMessage.isEmpty() ? currentStep().message : currentStep().spokenMessage;
}

QObject *CoachMarkController::target() const
{
    return _steps.empty() ? nullptr : currentStep().targetKey.data();
}

void CoachMarkController::next()
{
    // After the end, taps do nothing. On the last step the main button completes instead of
    // advancing, so _index never passes count() − 1, and with no steps the first call completes.
    if (finished())
        return;
    if (isLast()) {
        finish(CoachMarkResult::Completed);
        return;
    }
    ++_index;
    emit indexChanged();
}

void CoachMarkController::skip()
{
    finish(CoachMarkResult::Skipped);
}

void CoachMarkController::refreshHostRoute()
{
    const bool current = _isHostRouteCurrent ? _isHostRouteCurrent() : true;
    // Emits only on a change, so repeated router signals with the same answer stay silent.
    if (current == _hostRouteCurrent)
        return;
    _hostRouteCurrent = current;
    emit hostRouteCurrentChanged();
}

QVariantMap CoachMarkController::layout(qreal screenWidth, qreal screenHeight, qreal safeTop, qreal safeBottom,
                                        const QRectF &target) const
{
    if (_steps.empty())
        return {};
    // An invalid rectangle from QML becomes no target, which gives the centred bubble without a
    // hole.
    const auto l = coachMarkLayout(currentStep(), QSizeF(screenWidth, screenHeight), safeTop, safeBottom,
                                   target.isValid() ? std::optional<QRectF>(target) : std::nullopt);
    // Keys follow CoachMarkLayout's fields; the bubble enum goes out as a lower-case string.
    return {
        {QStringLiteral("hasTarget"), l.hasTarget},
        {QStringLiteral("hole"), l.hole},
        {QStringLiteral("circle"), l.circle},
        {QStringLiteral("holeRadius"), l.holeRadius},
        {QStringLiteral("bubble"),
         l.bubble == CoachMarkLayout::Bubble::Centered ? QStringLiteral("centered")
             : l.bubble == CoachMarkLayout::Bubble::Above ? QStringLiteral("above")
                                                          : QStringLiteral("below")},
        {QStringLiteral("bubbleX"), l.bubbleX},
        {QStringLiteral("bubbleWidth"), l.bubbleWidth},
        {QStringLiteral("bubbleTop"), l.bubbleTop},
        {QStringLiteral("bubbleBottom"), l.bubbleBottom},
        {QStringLiteral("maxBubbleHeight"), l.maxBubbleHeight},
    };
}

QCoro::Task<CoachMarkResult> CoachMarkController::waitForResult()
{
    // Already ended: returns the stored result without suspending.
    if (_result)
        co_return *_result;
    // The notifier, not the controller: the controller may be destroyed before the task resumes.
    const auto notifier = _endNotifier;
    // The local shared pointer keeps the notifier alive; the int that finish() sent is cast back
    // to the enum.
    const int result = co_await qCoro(notifier.get(), &CoachMarkEndNotifier::ended);
    co_return CoachMarkResult(result);
}

void CoachMarkController::finish(CoachMarkResult result)
{
    // Only the first result counts; later calls from next(), skip(), dismiss() or the destructor
    // do nothing.
    if (_result)
        return;
    _result = result;
    // The result is stored before the signals, so handlers already see finished() true and the
    // result.
    emit finishedChanged();
    emit ended(int(result));
    // Wakes waitForResult() tasks, which hold their own pointer to the notifier.
    emit _endNotifier->ended(int(result));
}

CoachMarkController *CoachMark::show(QObject *host, const QVariantList &steps, const QString &avatarAsset,
                                     const QString &nextLabel, const QString &doneLabel, const QString &skipLabel,
                                     QObject *routeListenable, QJSValue isHostRouteCurrent)
{
    std::vector<CoachMarkStep> list;
    // Each entry is read as a map; an entry that is not a map gives an empty one, and so a step
    // with defaults and no target.
    for (const auto &s : steps)
        list.push_back(stepFromVariant(s.toMap()));
    std::function<bool()> hostCheck;
    // Only a callable value becomes a check; anything else leaves hostCheck empty, so the route
    // always counts as current.
    if (isHostRouteCurrent.isCallable())
        hostCheck = [isHostRouteCurrent]() mutable { return isHostRouteCurrent.call().toBool(); };
    return show(host, std::move(list), avatarAsset, {nextLabel, doneLabel, skipLabel}, routeListenable,
                std::move(hostCheck));
}

CoachMarkController *CoachMark::show(QObject *host, std::vector<CoachMarkStep> steps, const QString &avatarAsset,
                                     CoachMarkController::Labels labels, QObject *routeListenable,
                                     std::function<bool()> isHostRouteCurrent)
{
    // The host is the parent, so the controller is deleted with the host unless its owner deletes
    // it first.
    auto *controller = new CoachMarkController(std::move(steps), avatarAsset, std::move(labels), routeListenable,
                                               std::move(isHostRouteCurrent), host);
    // A null host, or one with no QML engine, gets a controller with no overlay; it can still be
    // driven and awaited.
    QQmlEngine *engine = host ? qmlEngine(host) : nullptr;
    if (!engine) {
        logWarn(QStringLiteral("global"), QStringLiteral("Coach mark sans fenêtre : rien à afficher"));
        return controller;
    }
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Tolva/Core/design_system/CoachMarkOverlayView.qml")));
    // Creating from a component that failed to load crashes inside Qt.
    if (!component.isReady()) {
        logError(QStringLiteral("global"), component.errorString());
        return controller;
    }
    // The initial properties are set before the overlay's bindings run, so it never sees a null
    // controller or host.
    QObject *overlay = component.createWithInitialProperties(
        {{QStringLiteral("controller"), QVariant::fromValue<QObject *>(controller)},
         {QStringLiteral("host"), QVariant::fromValue<QObject *>(host)}},
        qmlContext(host));
    if (!overlay) {
        logError(QStringLiteral("global"), component.errorString());
        return controller;
    }
    // Parented to the controller so the overlay is also deleted with it when the coach mark never
    // ends.
    overlay->setParent(controller);
    // CppOwnership on both keeps the JavaScript engine from collecting them once QML drops its
    // references; their parents decide their lifetime.
    QQmlEngine::setObjectOwnership(overlay, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
    // The overlay goes away with the end; the controller stays until its owner is done with it.
    QObject::connect(controller, &CoachMarkController::ended, overlay, &QObject::deleteLater);
    return controller;
}

CoachMarkStep CoachMark::stepFromVariant(const QVariantMap &map)
{
    CoachMarkStep step;
    // A missing target, or a value that is not a QObject, leaves a null pointer, so target() gives
    // null.
    step.targetKey = map.value(QStringLiteral("target")).value<QObject *>();
    step.message = map.value(QStringLiteral("message")).toString();
    step.spokenMessage = map.value(QStringLiteral("spokenMessage")).toString();
    // Shape and placement are taken as raw ints; missing keys give 0, that is RoundedRect and
    // Auto.
    step.shape = CoachMarkShape(map.value(QStringLiteral("shape"), 0).toInt());
    step.placement = CoachMarkPlacement(map.value(QStringLiteral("placement"), 0).toInt());
    // These defaults match CoachMarkStep's own: padding 8, radius 12.
    step.padding = map.value(QStringLiteral("padding"), 8.0).toDouble();
    step.radius = map.value(QStringLiteral("radius"), 12.0).toDouble();
    return step;
}

} // namespace tolva
