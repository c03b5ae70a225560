#pragma once

// Whether the screen of a page failed to load: a model of the screen (any ProviderModel that
// the screen's QML holds, directly or inside its items, made with the screen or later) could
// not read what it needed. The page then shows the screen's error state in its place; the
// tracker gets the model's error, so that the error view records its type.
//
//   ScreenLoadWatch { id: health; screen: loader.item; tracker: errorTracker }

#include "core/widgets/tracked_error_view_model.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace tolva {

class ScreenLoadWatch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *screen READ screen WRITE setScreen NOTIFY screenChanged)
    Q_PROPERTY(tolva::TrackedErrorViewModel *tracker READ tracker WRITE setTracker NOTIFY trackerChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
public:
    explicit ScreenLoadWatch(QObject *parent = nullptr);

    QObject *screen() const { return _screen; }
    void setScreen(QObject *screen);
    TrackedErrorViewModel *tracker() const { return _tracker; }
    void setTracker(TrackedErrorViewModel *tracker);
    bool failed() const { return _failed; }

    // True when `object` lies inside `screen`: by QObject parents or, for items, by parent items.
    static bool holds(const QObject *screen, const QObject *object);

signals:
    void screenChanged();
    void trackerChanged();
    void failedChanged();

private:
    void modelFailed(QObject *model);

    QPointer<QObject> _screen;
    QPointer<TrackedErrorViewModel> _tracker;
    bool _failed = false;
};

} // namespace tolva
