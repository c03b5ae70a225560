/*
 * Keeps each shown help page under an id, with a one-shot that the showing coroutine awaits, until
 * the QML host reports it closed. The host model forwards the presenter's signals to QML and
 * reports closes back. The host count decides whether anything can be shown.
 */
#include "features/help/help_sheet.h"

#include "core/async.h"
#include "core/routing/help_page_opener.h"

namespace tolva {

// Completes every still-open sheet's wait, so show() callers do not hang when the presenter goes.
HelpSheetPresenter::~HelpSheetPresenter()
{
    for (auto &[id, open] : _open)
        open.closed.set();
}

QCoro::Task<void> HelpSheetPresenter::show(HelpSheetRequest request)
{
    if (!hasHost())
        co_return;
    // Takes the id that nextId() reported, then advances it, so ids are never reused.
    const int id = _nextId++;
    const QString title = request.title;
    OneShot<> closedShot;
    // Stored before the signal is emitted, so the host's attach(id) can already find the request.
    _open.emplace(id, Open{std::move(request), closedShot});
    emit sheetRequested(id, title);
    co_await closedShot.ready();
}

const HelpSheetRequest *HelpSheetPresenter::request(int id) const
{
    const auto it = _open.find(id);
    return it == _open.end() ? nullptr : &it->second.request;
}

void HelpSheetPresenter::closed(int id)
{
    const auto it = _open.find(id);
    if (it == _open.end())
        return;
    // Taken out before the entry is erased, so isOpen(id) is already false when the waiting caller
    // resumes. An unknown or already closed id is ignored.
    OneShot<> shot = it->second.closed;
    _open.erase(it);
    shot.set();
}

const Provider<std::shared_ptr<HelpSheetPresenter>> helpSheetPresenterProvider(
    QStringLiteral("helpSheetPresenterProvider"), [](Ref &) { return std::make_shared<HelpSheetPresenter>(); });

HelpPageHostModel::HelpPageHostModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    // Without a container or presenter the model never counts as a host, and its destructor then
    // removes none.
    if (!hasContainer())
        return;
    _presenter = read(helpSheetPresenterProvider);
    if (!_presenter)
        return;
    _presenter->addHost();
    connect(_presenter.get(), &HelpSheetPresenter::sheetRequested, this, &HelpPageHostModel::sheetRequested);
    connect(_presenter.get(), &HelpSheetPresenter::closeRequested, this, &HelpPageHostModel::closeRequested);
    connect(_presenter.get(), &HelpSheetPresenter::snackRequested, this, &HelpPageHostModel::snackRequested);
}

HelpPageHostModel::~HelpPageHostModel()
{
    if (_presenter)
        _presenter->removeHost();
}

void HelpPageHostModel::openPage(const QString &pageId)
{
    if (hasContainer())
        if (const HelpPageOpener open = read(helpPageOpenerProvider))
            startDetached(open(pageId));
}

void HelpPageHostModel::attach(int id, QObject *lessonModel)
{
    auto *model = qobject_cast<LessonContentModel *>(lessonModel);
    const HelpSheetRequest *request = _presenter ? _presenter->request(id) : nullptr;
    if (!model || !request)
        return;
    model->loadHtml(request->html);
    model->setPage(request->context, request->actions);
}

void HelpPageHostModel::sheetClosed(int id)
{
    if (_presenter)
        _presenter->closed(id);
}

} // namespace tolva
