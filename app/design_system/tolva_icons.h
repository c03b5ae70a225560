#pragma once

// The one table from an icon's meaning to its glyph (an SVG of assets/icons, drawn for this
// application on a 24 × 24 grid, single colour so that it can be tinted).

#include "core/qml_singleton.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tolva {

class TolvaIcons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static TolvaIcons *create(QQmlEngine *, QJSEngine *) { return applicationQmlSingleton<TolvaIcons>(); }

private:
    // Forward chevron (mirrored in right-to-left text by the widget that shows it).
    Q_PROPERTY(QString chevronForward READ chevronForward CONSTANT)
    // Chat-assistant glyph of the chat banner.
    Q_PROPERTY(QString chatAssistant READ chatAssistant CONSTANT)
    // Error outline of the error views.
    Q_PROPERTY(QString errorOutline READ errorOutline CONSTANT)
    // Hourglass of the page that stands for a screen not available yet.
    Q_PROPERTY(QString pending READ pending CONSTANT)
    // Cross of the close controls of full-screen views.
    Q_PROPERTY(QString close READ close CONSTANT)
public:
    explicit TolvaIcons(QObject *parent)
        : QObject(parent)
    {
    }

    static QString chevronForward() { return path("chevron_forward"); }
    static QString chatAssistant() { return path("chat_assistant"); }
    static QString errorOutline() { return path("error_outline"); }
    static QString pending() { return path("pending"); }
    static QString close() { return path("close"); }

    // The address of the image at `asset` with every painted pixel in `color` (keeping its
    // coverage), for an Image whose sourceSize gives the square to draw it in: the asset's
    // address with "tint=<#aarrggbb>" as its query, which the application's picture provider
    // draws with tint() below. Empty when there is no such asset.
    Q_INVOKABLE QString tinted(const QUrl &asset, const QColor &color) const;
    // The colour that the address of tinted() asks for, if any.
    static std::optional<QColor> tintOf(const QUrl &address);
    // `source` centred in a transparent square of `side` pixels, every painted pixel in `color`.
    static QImage tint(const QImage &source, int side, const QColor &color);

private:
    static QString path(const char *name)
    {
        return QStringLiteral("qrc:/assets/icons/%1.svg").arg(QLatin1String(name));
    }
};

} // namespace tolva
