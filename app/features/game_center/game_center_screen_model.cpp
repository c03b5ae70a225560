/*
 * Builds the rows of the game service page from the record the service keeps and offers them to
 * QML as a list model. gameCenterRows turns each leaderboard that has a stored score into a
 * localized score row, and each unlocked threshold into an achievement row. reload reads the
 * service's record and replaces the rows in place, and it runs again whenever the localizations
 * change.
 */
#include "features/game_center/game_center_screen_model.h"

#include "features/game_center/game_center_reporter.h"
#include "l10n/app_localizations_provider.h"

namespace tolva {

namespace {
// Takes the first entry for the leaderboard and sets *found. A tenths value is shown with one
// decimal, so a stored 23 becomes "2.3".
QString gameCenterRecordValue(const GameCenterRecord &record, const QString &id, bool tenths, bool *found)
{
    for (const auto &[board, value] : record.bestScores)
        if (board == id) {
            *found = true;
            return tenths ? QString::number(value / 10.0, 'f', 1) : QString::number(value);
        }
    *found = false;
    return {};
}
} // namespace

std::vector<GameCenterRow> gameCenterRows(const AppLocalizations &texts, const GameCenterRecord &record)
{
    namespace ids = game_center_ids;
    // Each entry holds the leaderboard id, the message key of its title, and whether the stored
    // value is in tenths; only the daily average is.
    const std::tuple<const QString &, const char *, bool> boards[] = {
        {ids::cardsKnown, "gameCenterBoardCardsKnown", false},       {ids::dailyAverage, "gameCenterBoardDailyAverage", true},
        {ids::cardsMature, "gameCenterBoardCardsMature", false},     {ids::bestStreak, "gameCenterBoardBestStreak", false},
        {ids::weeklyLearned, "gameCenterBoardWeeklyLearned", false}, {ids::weeklyReviewed, "gameCenterBoardWeeklyReviewed", false},
        {ids::cardsReviewed, "gameCenterBoardCardsReviewed", false},
    };
    std::vector<GameCenterRow> rows;
    for (const auto &[id, key, tenths] : boards) {
        bool found = false;
        const QString value = gameCenterRecordValue(record, id, tenths, &found);
        // A leaderboard with no stored score gets no row.
        if (found)
            rows.push_back({QStringLiteral("score"), texts.message(QString::fromLatin1(key)), value});
    }
    // Achievements are found by rebuilding each identifier from its threshold, so an identifier in
    // the record that matches no threshold is not shown.
    for (int t : ids::cardThresholds)
        if (record.achievements.contains(ids::cardsAchievement(t)))
            rows.push_back({QStringLiteral("achievement"), texts.message(QStringLiteral("gameCenterAchievementCards"), {t}), QString()});
    for (int t : ids::streakThresholds)
        if (record.achievements.contains(ids::streakAchievement(t)))
            rows.push_back({QStringLiteral("achievement"), texts.message(QStringLiteral("gameCenterAchievementStreak"), {t}), QString()});
    return rows;
}

class GameCenterScreenModel::Rows : public QAbstractListModel {
public:
    enum Role { KindRole = Qt::UserRole + 1, TitleRole, ValueRole };
    using QAbstractListModel::QAbstractListModel;

    // A flat list: any valid parent has no children.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // A row out of range gives an empty variant.
        if (!index.isValid() || index.row() >= int(_rows.size()))
            return {};
        const GameCenterRow &row = _rows[size_t(index.row())];
        switch (role) {
        case KindRole:
            return row.kind;
        case TitleRole:
            return row.title;
        case ValueRole:
            return row.value;
        default:
            return {};
        }
    }
    QHash<int, QByteArray> roleNames() const override
    {
        return {{KindRole, "kind"}, {TitleRole, "title"}, {ValueRole, "value"}};
    }
    // Row by row: rows that stay keep their delegates.
    void replace(std::vector<GameCenterRow> next)
    {
        // Example: going from 5 rows to 7 updates the changed rows among the first 5, then inserts
        // rows 5 and 6. Going from 7 to 5 removes rows 5 and 6.
        const int common = int(std::min(_rows.size(), next.size()));
        for (int i = 0; i < common; ++i)
            if (_rows[size_t(i)] != next[size_t(i)]) {
                _rows[size_t(i)] = next[size_t(i)];
                // Only rows that differ emit dataChanged, so unchanged delegates are left alone.
                emit dataChanged(index(i), index(i));
            }
        if (next.size() > _rows.size()) {
            beginInsertRows({}, int(_rows.size()), int(next.size()) - 1);
            _rows.insert(_rows.end(), next.begin() + common, next.end());
            endInsertRows();
        } else if (next.size() < _rows.size()) {
            beginRemoveRows({}, int(next.size()), int(_rows.size()) - 1);
            _rows.resize(next.size());
            endRemoveRows();
        }
    }
    bool empty() const { return _rows.empty(); }

private:
    std::vector<GameCenterRow> _rows;
};

GameCenterScreenModel::GameCenterScreenModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
    , _rows(new Rows(this))
{
    // Without a container nothing is watched.
    if (!hasContainer())
        return;
    // Runs reload when the localizations change, so the titles follow the language.
    watch(appLocalizationsProvider, [this](const auto &) { reload(); });
}

QAbstractItemModel *GameCenterScreenModel::rows() const
{
    return _rows;
}

bool GameCenterScreenModel::empty() const
{
    return _rows->empty();
}

void GameCenterScreenModel::reload()
{
    const auto service = read(gameCenterServiceProvider);
    // A null service leaves the rows as they were and emits nothing.
    if (!service)
        return;
    _rows->replace(gameCenterRows(*modelTexts(*this), service->record()));
    // Lets QML read empty again after the rows change.
    emit changed();
}

} // namespace tolva
