#pragma once

#include <QCoreApplication>
#include <QJSEngine>

#include <type_traits>

class QQmlEngine;

namespace tolva {

// A QML singleton that is one object of the process, whichever engine reads it (the tests and
// the render tool make several): the engines never own it.
template <class T>
T *sharedQmlSingleton(T *object)
{
    // Qt 6.4 makes a singleton of its own with a default constructor, whatever create() returns.
    static_assert(!std::is_default_constructible_v<T>, "a shared QML singleton has no default constructor");
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}

// The same for a singleton that lives as long as the application, made at its first read.
template <class T>
T *applicationQmlSingleton()
{
    static T *const one = new T(QCoreApplication::instance());
    return sharedQmlSingleton(one);
}

} // namespace tolva
