#pragma once

// The writing exercise for QML: the keyboard and the answer line as list models updated row by
// row (a tap changes one key and one cell, so the tiles keep their state), and the flags the
// views read. The writing view and the flashcard's typed answer both use it.

#include "features/learning_screens/writing_exercise.h"

#include <QAbstractListModel>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tolva {

class WritingKeysModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TextRole = Qt::UserRole + 1, UsedRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    friend class WritingExerciseModel;
    const std::optional<WritingExercise> *_exercise = nullptr;
};

// One cell per segment of the answer line.
class WritingCellsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TextRole = Qt::UserRole + 1, IsBlankRole, ExpectedRole, IsGapRole, SlotRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    friend class WritingExerciseModel;
    const std::optional<WritingExercise> *_exercise = nullptr;
};

class WritingExerciseModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool valid READ valid NOTIFY rebuilt)
    Q_PROPERTY(bool isWords READ isWords NOTIFY rebuilt)
    Q_PROPERTY(QAbstractListModel *keys READ keys CONSTANT)
    Q_PROPERTY(QAbstractListModel *cells READ cells CONSTANT)
    Q_PROPERTY(int blanksRemaining READ blanksRemaining NOTIFY changed)
    Q_PROPERTY(bool isComplete READ isComplete NOTIFY changed)
    Q_PROPERTY(bool isCorrect READ isCorrect NOTIFY changed)
    Q_PROPERTY(bool canHint READ canHint NOTIFY changed)
    Q_PROPERTY(QVariantList correctionSpans READ correctionSpans NOTIFY changed)
    // The answer line as the learner filled it and as expected, and the piece that the last
    // change placed (empty when it placed none): what a screen reader says of them.
    Q_PROPERTY(QString learnerText READ learnerText NOTIFY changed)
    Q_PROPERTY(QString expectedText READ expectedText NOTIFY changed)
    Q_PROPERTY(QString lastPlaced READ lastPlaced NOTIFY changed)
public:
    explicit WritingExerciseModel(QObject *parent = nullptr);

    // A new exercise for the answer; none when it gives none.
    Q_INVOKABLE void build(const QString &answerText);
    void setExercise(std::optional<WritingExercise> exercise);

    Q_INVOKABLE bool tapKey(int keyIndex);
    Q_INVOKABLE bool undo();
    Q_INVOKABLE bool hint();
    // The key that a character typed on a physical keyboard stands for, -1 while none.
    int keyForTyped(const QString &typed) { return _exercise ? _exercise->keyForTyped(typed) : -1; }

    bool valid() const { return _exercise.has_value(); }
    bool isWords() const { return _exercise && _exercise->mode() == WritingKeyboardMode::words; }
    QAbstractListModel *keys() { return &_keys; }
    QAbstractListModel *cells() { return &_cells; }
    int blanksRemaining() const { return _exercise ? _exercise->blanksRemaining() : 0; }
    bool isComplete() const { return _exercise && _exercise->isComplete(); }
    bool isCorrect() const { return _exercise && _exercise->isCorrect(); }
    bool canHint() const { return _exercise && _exercise->canHint(); }
    // [{kind, text}], in order.
    QVariantList correctionSpans() const;
    QString learnerText() const { return _exercise ? _exercise->learnerText() : QString(); }
    QString expectedText() const { return _exercise ? _exercise->expectedText() : QString(); }
    QString lastPlaced() const { return _lastPlaced; }
    const std::optional<WritingExercise> &exercise() const { return _exercise; }

signals:
    void rebuilt();
    void changed();

private:
    void announceSlot(int slot);
    template <class Change>
    bool applyChange(Change change);

    std::optional<WritingExercise> _exercise;
    QString _lastPlaced;
    WritingKeysModel _keys;
    WritingCellsModel _cells;
};

} // namespace tolva
