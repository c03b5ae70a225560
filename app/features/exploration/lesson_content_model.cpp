#include "features/exploration/lesson_content_model.h"

#include "core/async.h"
#include "features/product/external_links.h"
#include "core/utils/html_text.h"
#include "features/exploration/video_thumbnail.h"
#include "core/routing/router.h"

#include <QElapsedTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <limits>

namespace tolva {

namespace {
// The top-level nodes of a page built at once when it opens: every shipped lesson and help page.
constexpr size_t kLessonFirstPart = 400;
// Then, between frames, parts of this many nodes for at most a few milliseconds.
constexpr size_t kLessonLaterPart = 16;
constexpr int kLessonSliceMs = 4;
// A page is parsed in two steps when it has this many more top-level nodes after its first part:
// the last nodes of a cut page may not be what the whole page has there, so they are not shown.
constexpr size_t kLessonPrefixMargin = 8;
} // namespace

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
    _continuation.setSingleShot(true);
    _continuation.setInterval(0);
    connect(&_continuation, &QTimer::timeout, this, [this] { continueBuilding(false); });
}

int LessonContentModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_page.blocks.size());
}

QVariant LessonContentModel::data(const QModelIndex &index, int role) const
{
    if (role != BlockRole || !index.isValid() || index.row() >= rowCount())
        return {};
    const auto row = static_cast<size_t>(index.row());
    if (!_rows[row])
        _rows[row] = blockMap(_page.blocks[row]);
    return *_rows[row];
}

QHash<int, QByteArray> LessonContentModel::roleNames() const
{
    return {{BlockRole, "block"}};
}

void LessonContentModel::setHtml(const QString &html)
{
    loadHtml(html);
    if (_stale)
        rebuild();
}

void LessonContentModel::loadHtml(const QString &html)
{
    if (_html == html)
        return;
    _html = html;
    // The rest of the former page is not needed any more, and it reads the former tree.
    _building.reset();
    _continuation.stop();
    _parsing.reset();
    // An empty page has no blocks: nothing to parse.
    if (html.isEmpty()) {
        _document = HtmlDocument();
    } else if (const qsizetype cut = HtmlDocument::prefixEnd(html, kLessonFirstPart + kLessonPrefixMargin); cut > 0) {
        // The first part is drawn from the beginning of the page while a worker parses it whole.
        _document = HtmlDocument::parse(html.left(cut));
        _parsing = std::make_unique<QFutureWatcher<std::shared_ptr<WholePage>>>();
        connect(_parsing.get(), &QFutureWatcherBase::finished, this, [this] { adoptWholeDocument(false); });
        _parsing->setFuture(QtConcurrent::run([html] {
            auto whole = std::make_shared<WholePage>();
            whole->first = HtmlDocument::parse(html);
            // Its card lists too: a walk of every node, better not done between two frames.
            if (whole->first.body)
                whole->second = tolva::embeddedCardTags(*whole->first.body);
            return whole;
        }));
    } else {
        _document = HtmlDocument::parse(html);
    }
    _stale = true;
    emit htmlChanged();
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
    // The blocks stay; every row's rich text has other sizes.
    for (auto &row : _rows)
        row.reset();
    if (!_rows.empty())
        emit dataChanged(index(0), index(rowCount() - 1), {BlockRole});
}

void LessonContentModel::setHasCardBuilder(bool has)
{
    if (_hasCardBuilder == has)
        return;
    _hasCardBuilder = has;
    emit hasCardBuilderChanged();
    rebuild();
}

void LessonContentModel::setPage(LessonContext context, LessonActions actions)
{
    const LessonActionLabels before = actionLabels();
    const bool contextChanged = !(_context == context);
    _context = std::move(context);
    // The callbacks may be new ones; the page only changes with the labels.
    _actions = std::move(actions);
    if (_stale || contextChanged || actionLabels() != before)
        rebuild();
}

LessonActionLabels LessonContentModel::actionLabels() const
{
    LessonActionLabels labels;
    for (const auto &[key, action] : _actions)
        labels.emplace_back(key, action.label);
    return labels;
}

void LessonContentModel::adoptWholeDocument(bool wait)
{
    if (!_parsing || (!wait && !_parsing->isFinished()))
        return;
    const std::shared_ptr<WholePage> whole = _parsing->future().result();
    // The watcher may be the sender of the signal being handled: it is kept until the next one.
    _parsed = std::move(_parsing);
    // No builder reads the first tree: a page parsed in part is never built past its first part.
    _building.reset();
    _continuation.stop();
    const bool otherTags = embeddedCardTags() != whole->second;
    _document = std::move(whole->first);
    // The blocks shown from the first tree are built again from the whole one (only the rows that
    // differ change); a page not built yet waits for its context.
    if (!std::exchange(_stale, true))
        rebuild();
    if (otherTags)
        emit embeddedCardTagsChanged();
}

QStringList LessonContentModel::embeddedCardTags() const
{
    return _document.body ? tolva::embeddedCardTags(*_document.body) : QStringList();
}

int LessonContentModel::anchorRow(const QString &id)
{
    adoptWholeDocument(true);
    continueBuilding(true);
    for (size_t row = 0; row < _page.blocks.size(); ++row) {
        std::vector<const LessonBlock *> pending{&_page.blocks[row]};
        while (!pending.empty()) {
            const LessonBlock *b = pending.back();
            pending.pop_back();
            if (b->kind == LessonBlockKind::Anchor && b->key == id)
                return static_cast<int>(row);
            for (const LessonBlock &child : b->children)
                pending.push_back(&child);
        }
    }
    return -1;
}

void LessonContentModel::rebuild()
{
    // A page that is opening (new HTML, or not built to its end yet) shows its first part now; a
    // page already shown is built whole, and only the rows that differ change.
    const bool opening = _stale || _page.blocks.empty() || _building;
    _stale = false;
    _building.reset();
    _continuation.stop();
    LessonPage page;
    if (_document.body) {
        auto builder = std::make_unique<LessonPageBuilder>(_document, _context, LessonTheme::of(_dark), actionLabels(), _hasCardBuilder);
        // Of a page parsed in part only the first part is built: the rest comes from the whole tree.
        const bool part = opening || _parsing;
        if (!builder->build(page.blocks, page.links, part ? kLessonFirstPart : std::numeric_limits<size_t>::max()) && !_parsing) {
            _building = std::move(builder);
            _continuation.start();
        }
    }
    std::vector<LessonBlock> &rows = _page.blocks;
    std::vector<LessonBlock> &next = page.blocks;
    const int before = static_cast<int>(rows.size());
    // Rows that stay the same at both ends keep their items; the middle is replaced in place,
    // and only the difference in length is inserted or removed.
    size_t prefix = 0;
    while (prefix < rows.size() && prefix < next.size() && rows[prefix] == next[prefix])
        ++prefix;
    size_t suffix = 0;
    while (suffix < rows.size() - prefix && suffix < next.size() - prefix && rows[rows.size() - 1 - suffix] == next[next.size() - 1 - suffix])
        ++suffix;
    const size_t oldMiddle = rows.size() - prefix - suffix;
    const size_t newMiddle = next.size() - prefix - suffix;
    const size_t common = std::min(oldMiddle, newMiddle);
    _page.links = std::move(page.links);
    if (oldMiddle > common) {
        const auto first = static_cast<std::ptrdiff_t>(prefix + common), last = static_cast<std::ptrdiff_t>(prefix + oldMiddle);
        beginRemoveRows({}, int(first), int(last - 1));
        rows.erase(rows.begin() + first, rows.begin() + last);
        _rows.erase(_rows.begin() + first, _rows.begin() + last);
        endRemoveRows();
    } else if (newMiddle > common) {
        const auto first = static_cast<std::ptrdiff_t>(prefix + common), last = static_cast<std::ptrdiff_t>(prefix + newMiddle);
        beginInsertRows({}, int(first), int(last - 1));
        rows.insert(rows.begin() + first, std::make_move_iterator(next.begin() + first), std::make_move_iterator(next.begin() + last));
        _rows.insert(_rows.begin() + first, size_t(last - first), std::nullopt);
        endInsertRows();
    }
    for (size_t i = prefix; i < prefix + common; ++i) {
        rows[i] = std::move(next[i]);
        _rows[i].reset();
    }
    if (common > 0) {
        emit dataChanged(index(int(prefix)), index(int(prefix + common) - 1), {BlockRole});
    }
    if (_building) {
        // Room for the rest at once: moving every block built so far while the list scrolls
        // would cost a frame.
        const size_t expected = _building->nodeCount() + _building->nodeCount() / 4;
        rows.reserve(expected);
        _rows.reserve(expected);
    }
    if (before != static_cast<int>(rows.size()))
        emit countChanged();
}

void LessonContentModel::continueBuilding(bool whole)
{
    if (!_building)
        return;
    QElapsedTimer spent;
    spent.start();
    std::vector<LessonBlock> more;
    bool done = false;
    while (!done && (whole || spent.elapsed() < kLessonSliceMs))
        done = _building->build(more, _page.links, kLessonLaterPart);
    if (done) {
        _building.reset();
        _continuation.stop();
    } else {
        _continuation.start();
    }
    if (more.empty())
        return;
    const int first = rowCount();
    beginInsertRows({}, first, first + int(more.size()) - 1);
    _page.blocks.insert(_page.blocks.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    _rows.resize(_page.blocks.size());
    endInsertRows();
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
    m[QStringLiteral("text")] = capShownText(b.text);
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
            {QStringLiteral("pillText"), capShownText(c.pillText)},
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
        const RouterPtr router = _container->read(routerProvider);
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
