#pragma once

// The consent screen: three purposes, accepted or declined all at once, or chosen one by one
// with switches. It never navigates: once a choice is saved the launch gate moves on.

#include "features/device_settings/privacy_choice.h"
#include "core/state/provider_scope.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace tolva {

class PrivacyScreenModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
    // False while the tracking answer is pending: the screen is empty.
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool trackingAllowed READ trackingAllowed NOTIFY changed)
    // A working choice exists: the switches replace the three buttons.
    Q_PROPERTY(bool customizing READ customizing NOTIFY changed)
    Q_PROPERTY(bool statistics READ statistics NOTIFY changed)
    Q_PROPERTY(bool adMeasurement READ adMeasurement NOTIFY changed)
    Q_PROPERTY(bool adPersonalization READ adPersonalization NOTIFY changed)
public:
    explicit PrivacyScreenModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);

    bool ready() const { return _ready; }
    bool trackingAllowed() const { return _trackingAllowed; }
    bool customizing() const { return _working.has_value(); }
    bool statistics() const { return _working && _working->statistics; }
    bool adMeasurement() const { return _working && _working->adMeasurement; }
    bool adPersonalization() const { return _working && _working->adPersonalization; }

    Q_INVOKABLE void declineAll();
    Q_INVOKABLE void acceptAll();
    Q_INVOKABLE void customize();
    // "statistics", "adMeasurement" or "adPersonalization".
    Q_INVOKABLE void setFlag(const QString &flag, bool value);
    Q_INVOKABLE void saveCustom();
    Q_INVOKABLE void openPrivacyPolicy();
    // Galleries show the screen with a tracking answer and no container.
    Q_INVOKABLE void showPreview(bool trackingAllowed, bool customizing);

signals:
    void changed();

private:
    void save(PrivacyChoice choice);
    std::optional<PrivacyChoice> _working;
    bool _ready = false;
    bool _trackingAllowed = false;
};

} // namespace tolva
