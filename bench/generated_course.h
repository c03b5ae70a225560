#pragma once

// The generated course the benchmarks share: cards shaped like content and learning states
// spread over them.

#include "core/database/sql_database.h"

#include <QCoroTask>

namespace tolva::bench {

// Runs a task to its end from benchmark code.
template <class T>
T wait(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// `cards` cards: texts, tags (every seventh a bonus card), 300 categories "cat_<n>", levels 0 to
// 5, every 97th a lesson page. `states` learning states on every third card: every sixth one
// due, a tenth to learn, a tenth excluded, the rest learnt and not due for days; every 50th a
// favourite. `now` in seconds.
inline void addGeneratedCards(Batch &batch, int cards, int states, double now)
{
    batch.customStatement(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
        "INSERT INTO card (id, original, translation, typeCard, sound, tags, category, level, \"row\") "
        "SELECT i, printf('la phrase numéro %d pour apprendre', i), printf('sentence number %d to learn', i), "
        "CASE WHEN i % 97 = 0 THEN 'PAGE' ELSE 'WORD' END, printf('snd_%d.mp3', i), "
        "CASE WHEN i % 7 = 0 THEN 'mem,verbs' ELSE 'travel' END, printf('cat_%d', i % 300), i % 6, i % 40 FROM n")
                              .arg(cards));
    batch.customStatement(
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO card_stat (card_id, firstViewTime, previousInterval, interval, previousDue, due, isDue, "
            "previousEFactor, eFactor, reponseNb, successiveRep, thinkingDuration, totalDuration, averageDuration, nbOK, "
            "nbKO, tState, favourite) "
            "SELECT i * 3 + 1, ?1 - i, 2, 5, ?1 - 86400, "
            "CASE WHEN i % 6 = 0 THEN ?1 - 3600 ELSE ?1 + 86400 * (1 + i % 30) END, 0, 2.5, 2.5, 4, 2, 5, 20, 5, 3, 1, "
            "CASE WHEN i % 6 = 0 THEN 1 WHEN i % 10 = 1 THEN -11 WHEN i % 10 = 3 THEN -50 ELSE 1 + i % 2 END, "
            "i % 50 = 0 FROM n")
            .arg(states - 1),
        {now});
    batch.customStatement(QStringLiteral("UPDATE card SET card_stat_id = id WHERE id IN (SELECT card_id FROM card_stat)"));
}

} // namespace tolva::bench
