/*
 * Relays the support chat view read from the container to QML. Each property reads the view, and
 * the view's two signals are forwarded as the model's own, so QML bindings update when the view
 * changes.
 */
#include "features/crisp_support/support_chat_model.h"

#include "features/crisp_support/support_chat_view.h"

namespace tolva {

SupportChatModel::SupportChatModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    // Without a container or a view the model stays empty: shown and helpdesk are false, the
    // address and script are empty, and close does nothing.
    if (!hasContainer())
        return;
    _view = read(supportChatViewProvider);
    if (!_view)
        return;
    connect(_view.get(), &SupportChatView::changed, this, &SupportChatModel::changed);
    connect(_view.get(), &SupportChatView::sessionScriptChanged, this, &SupportChatModel::sessionScriptChanged);
}

SupportChatModel::~SupportChatModel()
{
    // The view outlives the model when the container holds it.
    if (_view)
        disconnect(_view.get(), nullptr, this, nullptr);
}

bool SupportChatModel::shown() const
{
    return _view && _view->shown();
}

bool SupportChatModel::helpdesk() const
{
    return _view && _view->helpdesk();
}

QUrl SupportChatModel::address() const
{
    return _view ? _view->address() : QUrl();
}

QString SupportChatModel::sessionScript() const
{
    return _view ? _view->sessionScript() : QString();
}

void SupportChatModel::close()
{
    if (_view)
        _view->close();
}

} // namespace tolva
