#include "features/exploration/lesson_content_model.h"

#include "core/async.h"
#include "core/utils/external_links.h"
#include "features/exploration/video_thumbnail.h"
#include "navigation/app_router.h"

namespace tolva {

LessonVideoPoster lessonVideoPoster(const QString &link, const std::optional<QString> &contentThumb, const VimeoLookup &vimeo)
{
    const QString content = contentThumb.value_or(QString());
    if (const auto youtube = youtubeThumbnailUrl(link))
        return {*youtube, content};
    if (vimeoId(link) && vimeo.settled && vimeo.thumbnail)
        return {*vimeo.thumbnail, content};
    return {content, QString()};
}

LessonContentModel::LessonContentModel(QObject *parent, ProviderContainer *container)
    : QAbstractListModel(parent)
    , _container(container ? container : ProviderScope::current())
{
}

int LessonContentModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

QVariant LessonContentModel::data(const QModelIndex &index, int role) const
{
    if (role != BlockRole || !index.isValid() || index.row() >= rowCount())
        return {};
    return _rows[static_cast<size_t>(index.row())];
}

QHash<int, QByteArray> LessonContentModel::roleNames() const
{
    return {{BlockRole, "block"}};
}

void LessonContentModel::setHtml(const QString &html)
{
    if (_html == html)
        return;
    _html = html;
    emit htmlChanged();
    rebuild();
}

void LessonContentModel::setDark(bool dark)
{
    if (_dark == dark)
        return;
    _dark = dark;
    emit darkChanged();
    rebuild();
}

void LessonContentModel::setTextScale(qreal scale)
{
    if (qFuzzyCompare(_textScale, scale))
        return;
    _textScale = scale;
    emit textScaleChanged();
    rebuild();
}

void LessonContentModel::setHasCardBuilder(bool has)
{
    if (_hasCardBuilder == has)
        return;
    _hasCardBuilder = has;
    emit hasCardBuilderChanged();
    rebuild();
}

void LessonContentModel::setContext(LessonContext context)
{
    if (_context == context)
        return;
    _context = std::move(context);
    rebuild();
}

void LessonContentModel::setActions(LessonActions actions)
{
    _actions = std::move(actions);
    rebuild();
}

void LessonContentModel::rebuild()
{
    LessonActionLabels labels;
    for (const auto &[key, action] : _actions)
        labels.emplace_back(key, action.label);
    _page = buildLessonPage(_html, _context, LessonTheme::of(_dark), labels, _hasCardBuilder);
    beginResetModel();
    _rows.clear();
    for (const LessonBlock &b : _page.blocks)
        _rows.push_back(blockMap(b));
    endResetModel();
    emit countChanged();
}

QVariantMap LessonContentModel::blockMap(const LessonBlock &b) const
{
    static const char *const kinds[] = {"paragraph", "heading", "listItem", "tableRow", "callout", "coach", "image",
                                        "gap",       "anchor",  "action",   "cta",      "video",   "cards"};
    static const char *const targets[] = {"open", "scroll", "route"};
    QVariantMap m;
    m[QStringLiteral("kind")] = QString::fromLatin1(kinds[static_cast<int>(b.kind)]);
    m[QStringLiteral("richText")] = b.runs.empty() ? QString() : lessonRunsToRichText(b.runs, _textScale);
    m[QStringLiteral("align")] = b.align;
    m[QStringLiteral("indent")] = b.indent;
    m[QStringLiteral("level")] = b.level;
    m[QStringLiteral("rule")] = b.rule;
    m[QStringLiteral("text")] = b.text;
    m[QStringLiteral("key")] = b.key;
    m[QStringLiteral("color")] = b.color;
    m[QStringLiteral("target")] = QString::fromLatin1(targets[static_cast<int>(b.target)]);
    m[QStringLiteral("replacesStack")] = b.replacesStack;
    m[QStringLiteral("contentThumb")] = b.contentThumb.value_or(QString());
    if (b.image) {
        m[QStringLiteral("image")] = QVariantMap{
            {QStringLiteral("source"), b.image->source},
            {QStringLiteral("svg"), b.image->svg},
            {QStringLiteral("width"), b.image->width ? QVariant(*b.image->width) : QVariant()},
            {QStringLiteral("height"), b.image->height ? QVariant(*b.image->height) : QVariant()},
        };
    }
    QVariantList children;
    for (const LessonBlock &child : b.children)
        children.append(blockMap(child));
    m[QStringLiteral("children")] = children;
    QVariantList cells;
    for (const LessonCell &c : b.cells) {
        cells.append(QVariantMap{
            {QStringLiteral("richText"), lessonRunsToRichText(c.runs, _textScale)},
            {QStringLiteral("pill"), c.pillColor.has_value()},
            {QStringLiteral("pillText"), c.pillText},
            {QStringLiteral("pillColor"), c.pillColor.value_or(QColor())},
            {QStringLiteral("pillTextColor"), c.pillTextColor},
        });
    }
    m[QStringLiteral("cells")] = cells;
    return m;
}

void LessonContentModel::openLink(const QString &link)
{
    if (!link.startsWith(QLatin1String("link:")))
        return;
    bool ok = false;
    const int index = link.mid(5).toInt(&ok);
    if (!ok || index < 0 || index >= _page.links.size())
        return;
    const QString address = _page.links.at(index);
    if (address.startsWith(QLatin1String("http://")) || address.startsWith(QLatin1String("https://")))
        startDetached(openExternalUrl(address));
}

void LessonContentModel::triggerAction(const QString &key)
{
    for (const auto &[k, action] : _actions) {
        if (k == key) {
            if (action.run)
                action.run();
            return;
        }
    }
}

void LessonContentModel::pressCta(const QString &target, const QString &key, bool replacesStack)
{
    if (target == QLatin1String("scroll")) {
        emit scrollToAnchorRequested(key);
    } else if (target == QLatin1String("open")) {
        if (key.startsWith(QLatin1String("http://")) || key.startsWith(QLatin1String("https://")))
            startDetached(openExternalUrl(key));
    } else if (target == QLatin1String("route") && _container) {
        const AppRouterPtr router = _container->read(routerProvider);
        if (replacesStack)
            router->go(key);
        else
            startDetached(router->push(key));
    }
}

void LessonContentModel::openVideo(const QString &link)
{
    if (const auto address = videoLinkAddress(link))
        startDetached(openExternalUrl(*address));
}

QVariantMap LessonContentModel::videoPoster(const QString &link, const QString &contentThumb)
{
    VimeoLookup &lookup = _vimeo[link];
    if (vimeoId(link) && !youtubeThumbnailUrl(link) && !lookup.settled && _container && _lookingUp.insert(link).second) {
        QPointer<LessonContentModel> self(this);
        _lookups.push_back(_container->listen(
            vimeoThumbnailProvider(link),
            [self, link](const AsyncValue<std::optional<QString>> &v) {
                if (!self || v.isLoading())
                    return;
                VimeoLookup &l = self->_vimeo[link];
                l.settled = true;
                l.thumbnail = v.hasValue() ? v.value() : std::nullopt;
                ++self->_posterRevision;
                emit self->posterRevisionChanged();
            },
            true));
    }
    const auto poster = lessonVideoPoster(link, contentThumb.isEmpty() ? std::nullopt : std::optional<QString>(contentThumb), lookup);
    return {{QStringLiteral("primary"), poster.primary}, {QStringLiteral("alternative"), poster.alternative}};
}

} // namespace tolva
