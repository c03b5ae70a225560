#pragma once

// The writing exercise: the learner rebuilds a card's answer from shuffled pieces (words for
// long answers, grapheme clusters for short ones), may take back taps and use one hint, and
// gets a correction that aligns the typed answer with the expected one. No storage, no timers.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace tolva {

enum class WritingKeyboardMode { letters, words };

// Literal text shown as is (spaces, punctuation, text between words).
struct FixedSegment {
    QString text;
    bool operator==(const FixedSegment &) const = default;
};

// A blank: the index of its slot.
struct BlankSegment {
    int slotIndex = 0;
    bool operator==(const BlankSegment &) const = default;
};

using WritingSegment = std::variant<FixedSegment, BlankSegment>;

struct WritingSlot {
    QString expected;
    std::optional<QString> filled;
};

struct WritingKey {
    QString text;
    bool used = false;
};

struct WritingDiffSpan {
    int kind = 0; // 0 common, -1 only in the learner's answer, +1 only in the expected one
    QString text;
    bool operator==(const WritingDiffSpan &) const = default;
};

class WritingExercise {
public:
    // Puts the key texts in keyboard order. The default shuffles with a fresh, unseeded
    // generator; tests pass their own order.
    using Shuffle = std::function<void(QStringList &)>;

    static std::optional<WritingExercise> build(const QString &answerText, const Shuffle &shuffle = {});

    bool tapKey(int keyIndex);
    bool undo();
    // A character typed on a physical keyboard: the key it stands for, -1 while none. In letters
    // mode the first unused key that reads it (the other case when none reads it exactly). In
    // words mode the characters gather into a word, which stands for the first unused key that
    // reads it whole once no other unused key begins with it (a space ends the word).
    int keyForTyped(const QString &typed);
    bool hint();
    bool canHint() const;

    int blanksRemaining() const;
    bool isComplete() const { return blanksRemaining() == 0; }
    bool isCorrect() const;

    std::vector<WritingDiffSpan> correctionSpans() const;

    WritingKeyboardMode mode() const { return _mode; }
    const std::vector<WritingKey> &keys() const { return _keys; }
    const std::vector<WritingSegment> &segments() const { return _segments; }
    const std::vector<WritingSlot> &slotList() const { return _slots; }

    // The learner's answer (blanks as filled) and the expected one, as the line shows them.
    QString learnerText() const { return lineText(false); }
    QString expectedText() const { return lineText(true); }

private:
    QString lineText(bool expected) const;

    struct Tap {
        int key;
        int slot;
    };

    WritingKeyboardMode _mode = WritingKeyboardMode::letters;
    std::vector<WritingKey> _keys;
    std::vector<WritingSegment> _segments;
    std::vector<WritingSlot> _slots;
    std::vector<Tap> _history;
    QString _typedWord;
    bool _hintUsed = false;
};

} // namespace tolva
