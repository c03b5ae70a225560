/*
 * Makes the model the application's InAppBrowser while it exists: a private adapter forwards
 * open() to show(), which accepts only http and https addresses with a host and publishes them
 * through the changed signal.
 */
#include "features/exploration/in_app_browser_model.h"

#include <QPointer>

namespace tolva {

namespace {
class ViewInAppBrowser final : public InAppBrowser {
public:
    explicit ViewInAppBrowser(InAppBrowserModel *model)
        : _model(model)
    {
    }
    // The QPointer turns open into false once the model has been destroyed.
    bool open(const QUrl &url) override { return _model && _model->show(url); }

private:
    QPointer<InAppBrowserModel> _model;
};
} // namespace

InAppBrowserModel::InAppBrowserModel(QObject *parent)
    : QObject(parent)
    , _service(std::make_shared<ViewInAppBrowser>(this))
{
    InAppBrowser::setInstance(_service);
}

InAppBrowserModel::~InAppBrowserModel()
{
    // The instance is cleared only while it is still this model's adapter, so a newer model's
    // registration survives this destructor.
    if (&InAppBrowser::instance() == _service.get())
        InAppBrowser::setInstance(nullptr);
}

bool InAppBrowserModel::show(const QUrl &address)
{
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    _address = address;
    _shown = true;
    emit changed();
    return true;
}

void InAppBrowserModel::close()
{
    if (!std::exchange(_shown, false))
        return;
    _address = QUrl();
    emit changed();
}

} // namespace tolva
