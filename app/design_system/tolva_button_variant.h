/*
 * Declares the five button variants as an enum that QML can read by name.
 */
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tolva::TolvaButtonVariant {
Q_NAMESPACE
QML_ELEMENT
enum Variant { Primary, Brand, Warning, Outlined, Text };
Q_ENUM_NS(Variant)
} // namespace tolva::TolvaButtonVariant
