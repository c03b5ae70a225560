#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace tolva {

// A non-fatal anomaly counted once per run and key (area/code).
struct BoundaryWarning {
    QString area;
    QString code;
    std::optional<QString> errorType;

    QString toString() const;
};

void reportBoundaryWarning(const QString &area, const QString &code, const QString &stackTrace = {},
                           std::exception_ptr error = nullptr);

} // namespace tolva
