/*
 * Turns a model load failure anywhere in the watched screen into the failed property. Failures
 * arrive through the global ModelLoadFailures signal and count only when holds places the model
 * under the current screen. The first one sets failed and hands its error to the tracker, if there
 * is one. Setting a new screen clears failed and rescans the screen for models that are already
 * failing.
 */
#include "navigation/screen_load_watch.h"

#include "core/state/provider_scope.h"

#include <QQuickItem>

#include <algorithm>
#include <vector>

namespace tolva {

ScreenLoadWatch::ScreenLoadWatch(QObject *parent)
    : QObject(parent)
{
    connect(&ModelLoadFailures::instance(), &ModelLoadFailures::failed, this, &ScreenLoadWatch::modelFailed);
}

void ScreenLoadWatch::setScreen(QObject *screen)
{
    if (_screen == screen)
        return;
    _screen = screen;
    const bool wasFailed = std::exchange(_failed, false);
    emit screenChanged();
    // Models that failed while QML made the screen, before it was given here.
    if (screen) {
        for (ProviderModel *model : screen->findChildren<ProviderModel *>()) {
            if (model->loadFailed()) {
                modelFailed(model);
                // One failed model is enough, and modelFailed has already emitted failedChanged.
                return;
            }
        }
    }
    if (wasFailed)
        emit failedChanged();
}

void ScreenLoadWatch::setTracker(TrackedErrorViewModel *tracker)
{
    if (_tracker == tracker)
        return;
    _tracker = tracker;
    emit trackerChanged();
}

bool ScreenLoadWatch::holds(const QObject *screen, const QObject *object)
{
    if (!screen || !object)
        return false;
    // Up both ways: a delegate's QObject parent may be its view, its item parent the list.
    std::vector<const QObject *> todo{object};
    std::vector<const QObject *> seen;
    while (!todo.empty()) {
        const QObject *o = todo.back();
        todo.pop_back();
        if (o == screen)
            return true;
        // The QObject and item chains often meet again, so each object is expanded only once.
        if (std::find(seen.begin(), seen.end(), o) != seen.end())
            continue;
        seen.push_back(o);
        if (o->parent())
            todo.push_back(o->parent());
        if (const auto *item = qobject_cast<const QQuickItem *>(o); item && item->parentItem())
            todo.push_back(item->parentItem());
    }
    return false;
}

void ScreenLoadWatch::modelFailed(QObject *model)
{
    // Later failures are ignored until setScreen clears the flag.
    if (_failed || !holds(_screen, model))
        return;
    _failed = true;
    if (auto *failedModel = qobject_cast<ProviderModel *>(model); failedModel && _tracker)
        _tracker->setError(failedModel->loadError());
    emit failedChanged();
}

} // namespace tolva
