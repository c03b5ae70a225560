/*
 * Resolves a QML card map through ImageLocator into a kind and a URL, then tags that URL with
 * CardImageMemory's generation. Clearing the memory bumps the generation and makes every model
 * resolve again, so each shown URL changes and sourceChanged fires.
 */
#include "features/images/card_image.h"

#include "core/utils/asset_path.h"
#include "features/images/image_locator.h"
#include "features/settings/settings_provider.h"

#include <algorithm>

namespace tolva {

CardImageMemory &CardImageMemory::instance()
{
    static auto *memory = new CardImageMemory;
    return *memory;
}

void CardImageMemory::clear()
{
    ++_generation;
    emit cleared();
}

QUrl CardImageMemory::shown(QUrl source) const
{
    // Generation 0 keeps addresses as they are; after two clears "a.jpg" becomes "a.jpg#2". Empty
    // URLs stay empty.
    if (_generation > 0 && !source.isEmpty())
        source.setFragment(QString::number(_generation));
    return source;
}

CardImageModel::CardImageModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    // Connected before the container check, so models without a container still follow clears.
    connect(&CardImageMemory::instance(), &CardImageMemory::cleared, this, &CardImageModel::resolve);
    if (!hasContainer())
        return;
    watch(settingsProvider, [this](const AsyncValue<AppSettings> &settings) {
        const AppSettings *loaded = settings.valueOrNull();
        // Until the settings hold a value, pictures count as enabled.
        const bool enabled = !loaded || loaded->images;
        if (std::exchange(_enabled, enabled) != enabled)
            emit enabledChanged();
    });
}

void CardImageModel::setCard(const QVariantMap &card)
{
    if (card == _card)
        return;
    _card = card;
    emit cardChanged();
    resolve();
}

void CardImageModel::resolve()
{
    const QVariantMap &card = _card;
    CardRow row;
    row.id = card.value(QStringLiteral("id")).toLongLong();
    const QVariant image = card.value(QStringLiteral("image"));
    if (image.isValid() && !image.isNull())
        row.image = image.toString();
    const auto resolved = ImageLocator::instance().resolve(row);
    QString kind = QStringLiteral("none");
    QUrl source;
    if (resolved && resolved->kind == CardImageSource::Kind::bundled) {
        kind = QStringLiteral("bundled");
        source = QUrl(assetUrl(resolved->value));
    } else if (resolved) {
        kind = QStringLiteral("remote");
        source = QUrl(resolved->value);
    }
    source = CardImageMemory::instance().shown(source);
    if (kind != _kind || source != _source) {
        _kind = kind;
        _source = source;
        emit sourceChanged();
    }
}

double CardImageModel::autoMaxHeight(double screenHeight, double bottomInset)
{
    // Example: 800 high with an inset of 50 gives 750 x 0.32 = 240; a 400-high screen gives 128,
    // which is raised to 140.
    return std::clamp((screenHeight - bottomInset) * 0.32, 140.0, 320.0);
}

} // namespace tolva
