/*
 * Maps category picture names to bundled icons, builds category routes from ids and reads ids
 * back, and serves category tiles to QML as a flat list model. `categoryIconAsset` only normalises
 * the name and checks it against a fixed list. `shownCategoryIcon` also checks that the resource
 * exists. `categoryLocation` and `categoryIdFromSegment` are inverse percent-encoding steps for
 * the route segment.
 */
#include "features/exploration/category_rows.h"

#include <QFile>
#include <QUrl>

namespace tolva {

std::optional<QString> categoryIconAsset(const std::optional<QString> &image)
{
    if (!image || image->isEmpty())
        return std::nullopt;
    // Example: "img/Dormir.png" gives "Dormir.png", then "dormir", then the alias "sleep". With no
    // "/" the whole text is used, and with no "." `left(-1)` keeps the whole name. A name that
    // starts with "." is left empty and gives none.
    QString name = image->mid(image->lastIndexOf(QLatin1Char('/')) + 1);
    name = name.left(name.indexOf(QLatin1Char('.'))).toLower();
    if (name.isEmpty())
        return std::nullopt;
    // Each picture name is rewritten to the name of its bundled icon before the lookup.
    static const std::pair<const char *, const char *> aliases[] = {{"base", "bases"},     {"dormir", "sleep"},
                                                                    {"icon_dialog", "dialogue"}, {"listes", "liste"},
                                                                    {"manger", "senourrir"}, {"urgence", "urgences"}};
    for (const auto &[from, to] : aliases) {
        if (name == QLatin1String(from))
            name = QString::fromLatin1(to);
    }
    static const QStringList icons = {
        QStringLiteral("achat"),     QStringLiteral("bases"),    QStringLiteral("bonus"),     QStringLiteral("cambodia"),
        QStringLiteral("conversation"), QStringLiteral("dialogue"), QStringLiteral("grammaire"), QStringLiteral("liste"),
        QStringLiteral("lecon"),     QStringLiteral("loisirs"),  QStringLiteral("new"),       QStringLiteral("personnes"),
        QStringLiteral("seloger"),   QStringLiteral("senourrir"), QStringLiteral("sleep"),    QStringLiteral("social"),
        QStringLiteral("stack"),     QStringLiteral("telecom"),  QStringLiteral("temps"),     QStringLiteral("tourisme"),
        QStringLiteral("transport"), QStringLiteral("urgences"), QStringLiteral("usa")};
    // Names that are not in the list give none rather than an address that would not load.
    if (!icons.contains(name))
        return std::nullopt;
    return QStringLiteral("qrc:/assets/icons/") + name + QStringLiteral(".svg");
}

std::optional<QString> shownCategoryIcon(const std::optional<QString> &image)
{
    auto asset = categoryIconAsset(image);
    // This drops a name that is on the list but whose file is not among the compiled resources.
    if (asset && !QFile::exists(asset->mid(3))) // "qrc:/..." is ":/..." for QFile
        return std::nullopt;
    return asset;
}

QString categoryLocation(const QString &id)
{
    // Every character outside the unreserved set is encoded, so an id holding "/" or "?" stays one
    // path segment. For example, "a/b" becomes "a%2Fb".
    return QStringLiteral("/explore/cat/") + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QString categoryIdFromSegment(const QString &segment)
{
    // Reverses `categoryLocation`: the segment is decoded back to the original id.
    return QUrl::fromPercentEncoding(segment.toUtf8());
}

int CategoryRowsModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant CategoryRowsModel::data(const QModelIndex &index, int role) const
{
    // Rows past the end give an empty value instead of reading outside `_rows`.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const CategoryTileRow &r = _rows[std::size_t(index.row())];
    switch (role) {
    case IdRole: return r.id;
    case TitleRole: return r.title;
    case SubtitleRole: return r.subtitle;
    case IconRole: return r.icon;
    case LearnedRole: return r.learned;
    case TotalRole: return r.total;
    default: return {};
    }
}

QHash<int, QByteArray> CategoryRowsModel::roleNames() const
{
    return {{IdRole, "categoryId"}, {TitleRole, "title"},     {SubtitleRole, "subtitle"},
            {IconRole, "icon"},     {LearnedRole, "learned"}, {TotalRole, "total"}};
}

void CategoryRowsModel::setRows(std::vector<CategoryTileRow> rows)
{
    // Rows are matched by id. `countChanged` is emitted only when `replaceRowsById` returns true.
    if (replaceRowsById(_rows, std::move(rows), [](const auto &row) { return row.id; }))
        emit countChanged();
}

} // namespace tolva
