#pragma once

// The bottom sheets of the help pages. The opener (help_page.h) hands a page to the presenter
// of its container; the host that the application's root mounts (HelpPageHost.qml over
// HelpPageHostModel) shows it in the design kit's sheet and says when it closed. Without a
// mounted host nothing can be shown and a page completes at once.

#include "core/one_shot.h"
#include "core/state/provider_scope.h"
#include "features/exploration/lesson_content_model.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <memory>

namespace tolva {

struct HelpSheetRequest {
    QString title;
    QString html;
    LessonContext context;
    LessonActions actions;
};

class HelpSheetPresenter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~HelpSheetPresenter() override;

    bool hasHost() const { return _hosts > 0; }
    void addHost() { ++_hosts; }
    void removeHost() { --_hosts; }

    // The id that the next request will get (its actions may need it to close their sheet).
    int nextId() const { return _nextId; }
    // Shows the page; completes when its sheet closed (at once without a host).
    QCoro::Task<void> show(HelpSheetRequest request);
    const HelpSheetRequest *request(int id) const;
    bool isOpen(int id) const { return _open.count(id) != 0; }

    // From the page's actions.
    void close(int id) { emit closeRequested(id); }
    void notify(const QString &text, int durationMs) { emit snackRequested(text, durationMs); }
    // From the host.
    void closed(int id);

signals:
    void sheetRequested(int id, const QString &title);
    void closeRequested(int id);
    void snackRequested(const QString &text, int durationMs);

private:
    struct Open {
        HelpSheetRequest request;
        OneShot<> closed;
    };
    int _hosts = 0;
    int _nextId = 1;
    std::map<int, Open> _open;
};

extern const Provider<std::shared_ptr<HelpSheetPresenter>> helpSheetPresenterProvider;

// The QML side of the presenter, mounted once near the application's root.
class HelpPageHostModel : public tolva::ProviderModel {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit HelpPageHostModel(QObject *parent = nullptr, ProviderContainer *container = nullptr);
    ~HelpPageHostModel() override;

    // Opens a help page (for screens that have no model of their own to do it).
    Q_INVOKABLE void openPage(const QString &pageId);
    // Gives the sheet's page model the page, its context and its actions.
    Q_INVOKABLE void attach(int id, QObject *lessonModel);
    Q_INVOKABLE void sheetClosed(int id);

signals:
    void sheetRequested(int id, const QString &title);
    void closeRequested(int id);
    void snackRequested(const QString &text, int durationMs);

private:
    std::shared_ptr<HelpSheetPresenter> _presenter;
};

} // namespace tolva
