#pragma once

// The in-application browser: web pages (outside lookups, links of content) shown in a web view
// above the application. While the layer that binds this model is mounted, it is the
// application's InAppBrowser: opening an address shows it; without the layer, addresses open
// outside. The layer loads its screen by address only when a page opens, so the web engine stays
// out of the start-up.

#include "core/utils/platform_links.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tolva {

class InAppBrowserModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QUrl address READ address NOTIFY changed)
    // The address's host, the title until the page has one (a url has no parts in QML).
    Q_PROPERTY(QString host READ host NOTIFY changed)
public:
    explicit InAppBrowserModel(QObject *parent = nullptr);
    ~InAppBrowserModel() override;

    bool shown() const { return _shown; }
    QUrl address() const { return _address; }
    QString host() const { return _address.host(); }

    // Shows an http or https address; false for anything else.
    bool show(const QUrl &address);
    Q_INVOKABLE void close();

signals:
    void changed();

private:
    bool _shown = false;
    QUrl _address;
    std::shared_ptr<InAppBrowser> _service;
};

} // namespace tolva
