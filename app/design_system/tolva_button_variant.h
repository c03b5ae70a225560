#pragma once

#include <QObject>

namespace tolva::TolvaButtonVariant {
Q_NAMESPACE
enum Variant { Primary, Brand, Warning, Outlined, Text };
Q_ENUM_NS(Variant)
} // namespace tolva::TolvaButtonVariant
