#pragma once

#include <QQuickItem>

namespace tolva {

// The items a walk of the scene enters below `item`. A web view's children are the engine's own
// items: their classes are built without RTTI, so the undefined-behaviour checker reports any
// call on them as a call on a wrong type, and they hold no control of ours.
inline QList<QQuickItem *> ownSceneChildren(const QQuickItem *item)
{
    if (item->inherits("QQuickWebEngineView"))
        return {};
    return item->childItems();
}

} // namespace tolva
