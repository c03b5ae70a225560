#include "core/utils/text_graphemes.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include <memory>

namespace tolva {

namespace {

struct BreakIteratorCloser {
    void operator()(UBreakIterator *it) const { ubrk_close(it); }
};

// One character break iterator per thread; opening one loads the rules, setting its text is cheap.
UBreakIterator *characterBreaks()
{
    thread_local std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UBreakIterator, BreakIteratorCloser> it(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
        if (U_FAILURE(status))
            it.reset();
        return it;
    }();
    return iterator.get();
}

// Every White_Space character is in the Basic Multilingual Plane, so a UTF-16 unit that is
// white space is a whole character and a surrogate half never is.
bool isWhiteSpaceUnit(QChar c)
{
    return isWhiteSpace(c.unicode());
}

} // namespace

bool isWhiteSpace(char32_t codePoint)
{
    return u_isUWhiteSpace(UChar32(codePoint));
}

QStringList graphemeClusters(QStringView text)
{
    QStringList clusters;
    if (text.isEmpty())
        return clusters;
    UBreakIterator *it = characterBreaks();
    UErrorCode status = U_ZERO_ERROR;
    if (it)
        ubrk_setText(it, reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()), &status);
    if (!it || U_FAILURE(status)) {
        // Without ICU's rules, at least never split a surrogate pair.
        for (qsizetype i = 0; i < text.size();) {
            const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
            clusters << text.mid(i, n).toString();
            i += n;
        }
        return clusters;
    }
    int32_t start = ubrk_first(it);
    for (int32_t end = ubrk_next(it); end != UBRK_DONE; end = ubrk_next(it)) {
        clusters << text.mid(start, end - start).toString();
        start = end;
    }
    // The iterator keeps no pointer into a text that may go away.
    ubrk_setText(it, nullptr, 0, &status);
    return clusters;
}

QStringList whiteSpaceSeparatedWords(QStringView text)
{
    QStringList words;
    qsizetype wordStart = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool space = isWhiteSpaceUnit(text[i]);
        if (space && wordStart >= 0) {
            words << text.mid(wordStart, i - wordStart).toString();
            wordStart = -1;
        } else if (!space && wordStart < 0) {
            wordStart = i;
        }
    }
    if (wordStart >= 0)
        words << text.mid(wordStart).toString();
    return words;
}

QString trimWhiteSpace(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhiteSpaceUnit(text[begin]))
        ++begin;
    while (end > begin && isWhiteSpaceUnit(text[end - 1]))
        --end;
    return text.mid(begin, end - begin).toString();
}

} // namespace tolva
