/*
 * Exposes a WritingExercise to QML. WritingExerciseModel owns the optional exercise, and the keys
 * and cells list models read it through a pointer to that optional, set in the constructor.
 * setExercise resets both models around the swap. Taps, undo and the hint go through applyChange,
 * which compares keys and slots before and after the change, emits dataChanged for only the rows
 * that differ, and records the placed piece. rebuilt announces a new exercise; changed announces
 * any change of state.
 */
#include "features/learning_screens/writing_exercise_model.h"

namespace tolva {

int WritingKeysModel::rowCount(const QModelIndex &parent) const
{
    // Zero rows without an exercise or before the pointer is set; the list is flat, so any valid
    // parent has none.
    return parent.isValid() || !_exercise || !*_exercise ? 0 : int((*_exercise)->keys().size());
}

QVariant WritingKeysModel::data(const QModelIndex &index, int role) const
{
    // rowCount is zero without an exercise, so this check also guards the dereference below.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const WritingKey &k = (*_exercise)->keys()[index.row()];
    switch (role) {
    case TextRole:
        return k.text;
    case UsedRole:
        return k.used;
    default:
        return {};
    }
}

QHash<int, QByteArray> WritingKeysModel::roleNames() const
{
    return {{TextRole, "text"}, {UsedRole, "used"}};
}

int WritingCellsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !_exercise || !*_exercise ? 0 : int((*_exercise)->segments().size());
}

QVariant WritingCellsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const WritingExercise &ex = **_exercise;
    const WritingSegment &seg = ex.segments()[index.row()];
    const auto *fixed = std::get_if<FixedSegment>(&seg);
    const WritingSlot *slot = fixed ? nullptr : &ex.slotList()[std::get<BlankSegment>(seg).slotIndex];
    switch (role) {
    case TextRole:
        return fixed ? fixed->text : slot->filled.value_or(QString());
    case IsBlankRole:
        return fixed == nullptr;
    case ExpectedRole:
        return fixed ? QString() : slot->expected;
    // A fixed segment of white space only, such as the space between two words, unlike
    // punctuation.
    case IsGapRole:
        return fixed && fixed->text.trimmed().isEmpty();
    case SlotRole:
        return fixed ? -1 : std::get<BlankSegment>(seg).slotIndex;
    default:
        return {};
    }
}

QHash<int, QByteArray> WritingCellsModel::roleNames() const
{
    return {{TextRole, "text"}, {IsBlankRole, "isBlank"}, {ExpectedRole, "expected"}, {IsGapRole, "isGap"},
            {SlotRole, "slot"}};
}

WritingExerciseModel::WritingExerciseModel(QObject *parent)
    : QObject(parent)
{
    // Both list models are members and point into this object's own optional, so they read
    // whatever exercise it currently holds.
    _keys._exercise = &_exercise;
    _cells._exercise = &_exercise;
}

void WritingExerciseModel::build(const QString &answerText)
{
    setExercise(WritingExercise::build(answerText));
}

void WritingExerciseModel::setExercise(std::optional<WritingExercise> exercise)
{
    // The resets bracket the swap so views never read the new exercise with the old row counts.
    // lastPlaced is cleared because a rebuild places nothing.
    _keys.beginResetModel();
    _cells.beginResetModel();
    _exercise = std::move(exercise);
    _lastPlaced.clear();
    _cells.endResetModel();
    _keys.endResetModel();
    emit rebuilt();
    emit changed();
}

// Slot and cell indices differ because fixed segments sit between blanks, so the cell row is
// searched. For letters "a b", the segments are blank 0, " ", blank 1, so slot 1 is row 2.
void WritingExerciseModel::announceSlot(int slot)
{
    const auto &segments = _exercise->segments();
    for (int i = 0; i < int(segments.size()); ++i) {
        const auto *b = std::get_if<BlankSegment>(&segments[i]);
        if (b && b->slotIndex == slot) {
            emit _cells.dataChanged(_cells.index(i), _cells.index(i), {WritingCellsModel::TextRole});
            return;
        }
    }
}

// A tap, an undo or the hint changes one key and one slot: announce those rows only, found by
// comparing before and after.
template <class Change>
bool WritingExerciseModel::applyChange(Change change)
{
    if (!_exercise)
        return false;
    // Copies are taken before the change; a change that returns false emits nothing.
    const std::vector<WritingKey> keysBefore = _exercise->keys();
    const std::vector<WritingSlot> slotsBefore = _exercise->slotList();
    if (!change(*_exercise))
        return false;
    for (int k = 0; k < int(keysBefore.size()); ++k)
        if (keysBefore[k].used != _exercise->keys()[k].used)
            emit _keys.dataChanged(_keys.index(k), _keys.index(k), {WritingKeysModel::UsedRole});
    // After an undo only a cleared slot differs, so lastPlaced ends empty; after a tap or the hint
    // it holds the piece just placed.
    _lastPlaced.clear();
    for (int s = 0; s < int(slotsBefore.size()); ++s) {
        const std::optional<QString> &filled = _exercise->slotList()[s].filled;
        if (slotsBefore[s].filled != filled) {
            announceSlot(s);
            if (filled)
                _lastPlaced = *filled;
        }
    }
    emit changed();
    return true;
}

bool WritingExerciseModel::tapKey(int keyIndex)
{
    return applyChange([keyIndex](WritingExercise &ex) { return ex.tapKey(keyIndex); });
}

bool WritingExerciseModel::undo()
{
    return applyChange([](WritingExercise &ex) { return ex.undo(); });
}

bool WritingExerciseModel::hint()
{
    return applyChange([](WritingExercise &ex) { return ex.hint(); });
}

// Each span becomes a map with kind and text; the list is empty without an exercise.
QVariantList WritingExerciseModel::correctionSpans() const
{
    QVariantList out;
    if (!_exercise)
        return out;
    for (const WritingDiffSpan &s : _exercise->correctionSpans())
        out.push_back(QVariantMap{{QStringLiteral("kind"), s.kind}, {QStringLiteral("text"), s.text}});
    return out;
}

} // namespace tolva
