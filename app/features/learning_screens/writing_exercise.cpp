/*
 * Turns a card's answer text into a fill-in exercise and runs it. build cleans the text, keeps the
 * part before the first comma or slash, splits it into words, and makes one blank slot per word or
 * per grapheme cluster, with one shuffled key per slot. Taps fill the leftmost empty slot and are
 * pushed on a history that undo pops in reverse order. keyForTyped maps physical keystrokes to
 * keys, gathering characters in _typedWord in words mode. The hint spends one correct tap once per
 * exercise, and correctionSpans aligns the learner's line with the expected one by longest common
 * subsequence.
 */
#include "features/learning_screens/writing_exercise.h"

#include "core/utils/html_text.h"
#include "core/utils/text_graphemes.h"

#include <QRegularExpression>

#include <algorithm>
#include <random>

namespace tolva {

namespace {

// A parenthesised or bracketed remark, brackets included; build replaces each with one space, so
// "run (fast) away" becomes "run   away" before the space runs are collapsed.
const QRegularExpression &writingRemarkPattern()
{
    static const QRegularExpression re(QStringLiteral(R"(\([^)]*\)|\[[^\]]*\])"));
    return re;
}

// Runs of the plain space character only; other white space is not collapsed here.
const QRegularExpression &writingSpaceRunPattern()
{
    static const QRegularExpression re(QStringLiteral(" +"));
    return re;
}

// The first comma or slash ends the part that becomes the exercise; everything after it is
// dropped.
const QRegularExpression &writingAlternativeCutPattern()
{
    static const QRegularExpression re(QStringLiteral("[,/]"));
    return re;
}

// Marks that end a word as white space does (the inverted question mark belongs to its word).
bool isWritingWordMark(QChar c)
{
    // Each mark here is a single UTF-16 unit, which writingRuns depends on to keep surrogate pairs
    // whole.
    return QStringView(u"?,.!¡/？，。！、；：").contains(c);
}

// A half-open range [start, end) of UTF-16 indices into the scanned text.
struct TextRun {
    qsizetype start;
    qsizetype end;
};

// The runs of `text` whose units all satisfy `inRun`, in order. A white space or a mark is one
// UTF-16 unit, so runs never cut a surrogate pair.
template<typename InRun>
std::vector<TextRun> writingRuns(QStringView text, InRun inRun)
{
    std::vector<TextRun> runs;
    qsizetype start = -1;
    // The loop goes one step past the end so that a run reaching the end is closed too; for
    // example, non-space runs of "ab c" give {0, 2} and {3, 4}.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool in = i < text.size() && inRun(text[i]);
        if (in && start < 0)
            start = i;
        else if (!in && start >= 0) {
            runs.push_back({start, i});
            start = -1;
        }
    }
    return runs;
}

// Used when build gets no shuffle; it is seeded anew from std::random_device on each call.
void shuffleWithFreshGenerator(QStringList &texts)
{
    std::mt19937 generator{std::random_device{}()};
    std::shuffle(texts.begin(), texts.end(), generator);
}

// The tokens correctionSpans compares. Letters mode uses grapheme clusters, so single letters are
// marked. Words mode uses alternating runs of white space and other text: "a  bc" gives "a", "  ",
// "bc", and an empty text gives no tokens.
QStringList writingDiffTokens(const QString &text, WritingKeyboardMode mode)
{
    if (mode == WritingKeyboardMode::letters)
        return graphemeClusters(text);
    // Runs of white space and runs of anything else, alternately.
    QStringList tokens;
    qsizetype start = 0;
    for (qsizetype i = 1; i <= text.size(); ++i) {
        if (i == text.size() || isWhiteSpace(text[i].unicode()) != isWhiteSpace(text[i - 1].unicode())) {
            tokens << text.mid(start, i - start);
            start = i;
        }
    }
    return tokens;
}

} // namespace

// Returns nullopt when nothing is left after cleaning, or when the kept part holds no word (for
// example, text that starts with a comma). HTML is stripped first, then remarks, then space runs,
// then both ends are trimmed, so a remark between words leaves exactly one space.
std::optional<WritingExercise> WritingExercise::build(const QString &answerText, const Shuffle &shuffle)
{
    QString text = stripHtml(answerText);
    text.replace(writingRemarkPattern(), QStringLiteral(" "));
    text.replace(writingSpaceRunPattern(), QStringLiteral(" "));
    text = trimWhiteSpace(text);
    if (text.isEmpty())
        return std::nullopt;

    const auto cutMatch = writingAlternativeCutPattern().match(text);
    // With no comma or slash the whole text is kept; "cat, dog" keeps "cat".
    const qsizetype cut = cutMatch.hasMatch() ? cutMatch.capturedStart() : text.size();
    const QString head = text.left(cut);

    struct Token {
        qsizetype start;
        qsizetype end;
        QString text;
    };
    std::vector<Token> tokens;
    // Words are the runs with neither white space nor word marks; the spaces and marks between
    // them become fixed segments below.
    for (const TextRun &run : writingRuns(head, [](QChar c) { return !isWhiteSpace(c.unicode()) && !isWritingWordMark(c); }))
        tokens.push_back({run.start, run.end, head.mid(run.start, run.end - run.start)});
    if (tokens.empty())
        return std::nullopt;

    qsizetype clusterCount = 0;
    for (const Token &t : tokens)
        clusterCount += graphemeClusters(t.text).size();

    WritingExercise ex;
    // Letters mode applies to short answers or to fewer than three words. "the old house" has 11
    // clusters and gets letters; four words of 20 clusters get words. Any two-word answer gets
    // letters, whatever its length.
    ex._mode = (clusterCount <= 15 || tokens.size() < 3) ? WritingKeyboardMode::letters : WritingKeyboardMode::words;

    QStringList keyTexts;
    qsizetype position = 0;
    // Text before each word becomes a FixedSegment. Each word then adds one blank, or one blank
    // per cluster. A blank's slot index is its position in _slots, and keyTexts follows answer
    // order.
    for (const Token &t : tokens) {
        if (t.start > position)
            ex._segments.emplace_back(FixedSegment{head.mid(position, t.start - position)});
        if (ex._mode == WritingKeyboardMode::words) {
            ex._segments.emplace_back(BlankSegment{int(ex._slots.size())});
            ex._slots.push_back({t.text, std::nullopt});
            keyTexts << t.text;
        } else {
            for (const QString &cluster : graphemeClusters(t.text)) {
                ex._segments.emplace_back(BlankSegment{int(ex._slots.size())});
                ex._slots.push_back({cluster, std::nullopt});
                keyTexts << cluster;
            }
        }
        position = t.end;
    }
    // Trailing marks after the last word, such as a closing "?", stay as literal text.
    if (position < cut)
        ex._segments.emplace_back(FixedSegment{head.mid(position)});

    // Only the copy is reordered, so keyTexts stays in answer order for the comparison below.
    QStringList order = keyTexts;
    if (shuffle)
        shuffle(order);
    else
        shuffleWithFreshGenerator(order);
    // A keyboard already in answer order would give the answer away.
    if (keyTexts.size() >= 2 && order == keyTexts) {
        // A fixed fallback order; keys a, b, c come out as c, b, a.
        order = keyTexts;
        std::reverse(order.begin(), order.end());
    }
    // There is one key per slot, so repeated pieces give repeated keys, and every key starts
    // unused.
    for (const QString &k : std::as_const(order))
        ex._keys.push_back({k, false});
    return ex;
}

// Fills the leftmost empty slot whatever the key reads, so a wrong key still fills a blank.
// Returns false for an out-of-range or used key, or when every slot is full. The tap is recorded
// so that undo can free both the key and the slot.
bool WritingExercise::tapKey(int keyIndex)
{
    if (keyIndex < 0 || keyIndex >= int(_keys.size()) || _keys[keyIndex].used)
        return false;
    const auto slot = std::find_if(_slots.begin(), _slots.end(), [](const WritingSlot &s) { return !s.filled; });
    if (slot == _slots.end())
        return false;
    slot->filled = _keys[keyIndex].text;
    _keys[keyIndex].used = true;
    _history.push_back({keyIndex, int(slot - _slots.begin())});
    return true;
}

// Takes back the latest tap only, so repeated calls go back through the taps in reverse order. It
// also drops any partly typed word.
bool WritingExercise::undo()
{
    if (_history.empty())
        return false;
    const Tap last = _history.back();
    _history.pop_back();
    _typedWord.clear();
    _slots[last.slot].filled.reset();
    _keys[last.key].used = false;
    return true;
}

int WritingExercise::keyForTyped(const QString &typed)
{
    auto unusedReading = [&](const QString &text, Qt::CaseSensitivity cs) {
        for (int k = 0; k < int(_keys.size()); ++k)
            if (!_keys[k].used && _keys[k].text.compare(text, cs) == 0)
                return k;
        return -1;
    };
    if (typed.isEmpty())
        return -1;
    if (_mode == WritingKeyboardMode::letters) {
        const int exact = unusedReading(typed, Qt::CaseSensitive);
        return exact >= 0 ? exact : unusedReading(typed, Qt::CaseInsensitive);
    }
    // White space ends the word: the gathered word is matched whole even when a longer key begins
    // with it, and the buffer empties either way. With keys "an" and "ant", typing "a", "n", then
    // a space picks "an".
    if (typed.trimmed().isEmpty()) {
        const int whole = unusedReading(std::exchange(_typedWord, QString()), Qt::CaseInsensitive);
        return whole;
    }
    _typedWord += typed;
    auto longerStartsWith = [&](const QString &word) {
        return std::any_of(_keys.begin(), _keys.end(), [&](const WritingKey &k) {
            return !k.used && k.text.size() > word.size() && k.text.startsWith(word, Qt::CaseInsensitive);
        });
    };
    const int whole = unusedReading(_typedWord, Qt::CaseInsensitive);
    // A word is picked without waiting for a space once no longer unused key begins with it. With
    // keys "an" and "ant", typing "a", "n", "t" returns "ant" at the "t".
    if (whole >= 0 && !longerStartsWith(_typedWord)) {
        _typedWord.clear();
        return whole;
    }
    // A word that no key begins with starts again from this character.
    if (whole < 0 && !longerStartsWith(_typedWord))
        _typedWord = longerStartsWith(typed) || unusedReading(typed, Qt::CaseInsensitive) >= 0 ? typed : QString();
    return -1;
}

// The hint is allowed once per exercise and never for the last blank, so it can never complete the
// answer on its own.
bool WritingExercise::canHint() const
{
    return !_hintUsed && blanksRemaining() >= 2;
}

// canHint guarantees an empty slot, so slot is valid. The key must read exactly the slot's
// expected text, case-sensitive. The result is false when earlier wrong taps used every such key,
// and the hint is then not spent. tapKey fills the same leftmost slot.
bool WritingExercise::hint()
{
    if (!canHint())
        return false;
    const auto slot = std::find_if(_slots.begin(), _slots.end(), [](const WritingSlot &s) { return !s.filled; });
    const auto key = std::find_if(_keys.begin(), _keys.end(),
                                  [&](const WritingKey &k) { return !k.used && k.text == slot->expected; });
    if (key == _keys.end())
        return false;
    _hintUsed = true;
    return tapKey(int(key - _keys.begin()));
}

int WritingExercise::blanksRemaining() const
{
    return int(std::count_if(_slots.begin(), _slots.end(), [](const WritingSlot &s) { return !s.filled; }));
}

// Exact, case-sensitive comparison of every slot; an unfilled slot makes it false.
bool WritingExercise::isCorrect() const
{
    return std::all_of(_slots.begin(), _slots.end(),
                       [](const WritingSlot &s) { return s.filled && *s.filled == s.expected; });
}

// Empty blanks add nothing, so a partial learner line simply lacks the missing pieces.
QString WritingExercise::lineText(bool expected) const
{
    QString out;
    for (const WritingSegment &seg : _segments) {
        if (const auto *f = std::get_if<FixedSegment>(&seg)) {
            out += f->text;
        } else {
            const WritingSlot &slot = _slots[std::get<BlankSegment>(seg).slotIndex];
            out += expected ? slot.expected : slot.filled.value_or(QString());
        }
    }
    return out;
}

// L[i][j] is the length of the longest common subsequence of a[i..] and b[j..]. The walk keeps
// equal tokens as common. Otherwise it takes from the side that keeps the longer subsequence,
// preferring the learner's token on ties. Letters "cta" against "cat" give c common, t
// learner-only, a common, t expected-only. Adjacent spans of one kind merge.
std::vector<WritingDiffSpan> WritingExercise::correctionSpans() const
{
    const QStringList a = writingDiffTokens(learnerText(), _mode);
    const QStringList b = writingDiffTokens(expectedText(), _mode);
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    std::vector<std::vector<int>> L(n + 1, std::vector<int>(m + 1, 0));
    for (qsizetype i = n - 1; i >= 0; --i)
        for (qsizetype j = m - 1; j >= 0; --j)
            L[i][j] = a[i] == b[j] ? L[i + 1][j + 1] + 1 : std::max(L[i + 1][j], L[i][j + 1]);

    std::vector<WritingDiffSpan> spans;
    const auto pushSpan = [&spans](int kind, const QString &text) {
        if (!spans.empty() && spans.back().kind == kind)
            spans.back().text += text;
        else
            spans.push_back({kind, text});
    };
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < n && j < m) {
        if (a[i] == b[j]) {
            pushSpan(0, a[i]);
            ++i;
            ++j;
        } else if (L[i + 1][j] >= L[i][j + 1]) {
            pushSpan(-1, a[i++]);
        } else {
            pushSpan(+1, b[j++]);
        }
    }
    // Whatever one side has left after the other ends is wholly its own.
    for (; i < n; ++i)
        pushSpan(-1, a[i]);
    for (; j < m; ++j)
        pushSpan(+1, b[j]);
    return spans;
}

} // namespace tolva
