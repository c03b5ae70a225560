// What a screen reader gets of a text field piece by piece: every boundary type at every offset,
// the end of the text and past it included, answers (Qt's own text interface loops for ever on a
// word asked at the end), its pieces cover the shown text, and the attribute run holds the
// character asked for. A password field gives bullets.

#include "qml_engine/text_input_accessible.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

using namespace tolva;

namespace {

// Ends the process, naming the call, when a call of the text interface never returns (a loop
// that does not end cannot fail a test otherwise). A call takes microseconds; the watchdog only
// fires when one makes no progress for a whole minute.
class HangWatchdog {
public:
    HangWatchdog()
        : _thread([this] { watch(); })
    {
    }
    ~HangWatchdog()
    {
        {
            std::lock_guard lock(_mutex);
            _stopped = true;
        }
        _wake.notify_all();
        _thread.join();
    }
    void entering(std::string call)
    {
        std::lock_guard lock(_mutex);
        _call = std::move(call);
        ++_progress;
        _wake.notify_all();
    }

private:
    void watch()
    {
        std::unique_lock lock(_mutex);
        while (!_stopped) {
            const unsigned long seen = _progress;
            if (!_wake.wait_for(lock, std::chrono::minutes(1), [&] { return _stopped || _progress != seen; })) {
                std::fprintf(stderr, "FAIL: the text interface never returned from %s\n", _call.c_str());
                std::fflush(stderr);
                std::abort();
            }
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::string _call;
    unsigned long _progress = 0;
    bool _stopped = false;
    std::thread _thread;
};

struct Piece {
    QString text;
    int start = -2;
    int end = -2;
};

bool operator==(const Piece &a, const Piece &b)
{
    return a.text == b.text && a.start == b.start && a.end == b.end;
}

void PrintTo(const Piece &p, std::ostream *os)
{
    *os << '"' << p.text.toStdString() << "\" [" << p.start << ", " << p.end << ')';
}

enum class Side { Before, At, After };

const char *nameOf(QAccessible::TextBoundaryType type)
{
    switch (type) {
    case QAccessible::CharBoundary:
        return "character";
    case QAccessible::WordBoundary:
        return "word";
    case QAccessible::SentenceBoundary:
        return "sentence";
    case QAccessible::ParagraphBoundary:
        return "paragraph";
    case QAccessible::LineBoundary:
        return "line";
    default:
        return "none";
    }
}

const QAccessible::TextBoundaryType kTypes[] = {QAccessible::CharBoundary, QAccessible::WordBoundary,
                                                QAccessible::SentenceBoundary, QAccessible::ParagraphBoundary,
                                                QAccessible::LineBoundary, QAccessible::NoBoundary};

class TextInputAccessibleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { installTextInputAccessibility(); }

    // A text input of the given text, plain or hidden, and its text interface.
    QAccessibleTextInterface *field(const QString &text, bool password)
    {
        QQmlComponent component(&_engine);
        component.setData("import QtQuick\nTextInput {}", QUrl());
        _input.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!_input)
            return nullptr;
        _input->setProperty("text", text);
        _input->setProperty("echoMode", password ? 2 : 0); // TextInput.Password
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(_input.get());
        return iface ? iface->textInterface() : nullptr;
    }

    Piece piece(QAccessibleTextInterface *text, Side side, int offset, QAccessible::TextBoundaryType type)
    {
        static const char *const sides[] = {"textBeforeOffset", "textAtOffset", "textAfterOffset"};
        _watchdog.entering(std::string(sides[int(side)]) + "(" + std::to_string(offset) + ", " + nameOf(type) +
                           ") of \"" + _input->property("text").toString().toStdString() + '"');
        Piece p;
        switch (side) {
        case Side::Before:
            p.text = text->textBeforeOffset(offset, type, &p.start, &p.end);
            break;
        case Side::At:
            p.text = text->textAtOffset(offset, type, &p.start, &p.end);
            break;
        case Side::After:
            p.text = text->textAfterOffset(offset, type, &p.start, &p.end);
            break;
        }
        return p;
    }

    QQmlEngine _engine;
    std::unique_ptr<QQuickItem> _input;
    HangWatchdog _watchdog;
};

// Every call answers, gives what lies between its offsets, and the pieces around an offset
// follow each other; a character's pieces and every type's pieces laid end to end are the
// shown text.
TEST_F(TextInputAccessibleTest, EveryBoundaryAtEveryOffsetAnswersWithPiecesOfTheShownText)
{
    const struct {
        QString text;
        bool password;
    } fields[] = {
        {QStringLiteral("ana.s5@example.org"), false},
        {QStringLiteral("bonjour"), false},
        {QStringLiteral("Il fait beau. On sort ? Oui  "), false},
        {QStringLiteral("e\u0301te\u0301 \U0001F600!"), false},
        {QStringLiteral("x"), false},
        {QString(), false},
        {QStringLiteral("pa ss. w0rd"), true},
    };
    for (const auto &f : fields) {
        QAccessibleTextInterface *text = field(f.text, f.password);
        ASSERT_NE(text, nullptr);
        const QString shown = TextInputAccessible::spoken(f.text, f.password);
        const int length = int(shown.size());
        ASSERT_EQ(text->characterCount(), length);
        for (QAccessible::TextBoundaryType type : kTypes) {
            SCOPED_TRACE(f.text.toStdString() + " by " + nameOf(type));
            QString laidEnd;
            for (int offset = -1; offset <= length + 1; ++offset) {
                SCOPED_TRACE("offset " + std::to_string(offset));
                const Piece before = piece(text, Side::Before, offset, type);
                const Piece at = piece(text, Side::At, offset, type);
                const Piece after = piece(text, Side::After, offset, type);
                if (offset > length) {
                    for (const Piece &p : {before, at, after})
                        EXPECT_EQ(p, (Piece{QString(), -1, -1}));
                    continue;
                }
                for (const Piece &p : {before, at, after}) {
                    ASSERT_LE(0, p.start);
                    ASSERT_LE(p.start, p.end);
                    ASSERT_LE(p.end, length);
                    EXPECT_EQ(p.text, shown.mid(p.start, p.end - p.start));
                }
                EXPECT_EQ(before.end, at.start);
                EXPECT_EQ(after.start, at.end);
                const int where = offset < 0 ? length : offset;
                if (where < length) {
                    EXPECT_LE(at.start, where);
                    EXPECT_LT(where, at.end);
                    if (at.start == where)
                        laidEnd += at.text;
                } else if (length > 0) {
                    // At the end: no character, but the last word, sentence or line.
                    EXPECT_EQ(at.end, length);
                    EXPECT_EQ(at.start == length, type == QAccessible::CharBoundary);
                }
            }
            EXPECT_EQ(laidEnd, shown);
        }
    }
}

// What a screen reader reads at the end of a field and around it, and a password as bullets.
TEST_F(TextInputAccessibleTest, ReadsTheLastWordCharacterAndLineOfAField)
{
    const QString bullets10(10, QChar(0x2022));
    const struct {
        QString text;
        bool password;
        Side side;
        int offset;
        QAccessible::TextBoundaryType type;
        Piece expected;
    } rows[] = {
        {QStringLiteral("ana.s5@example.org"), false, Side::At, 18, QAccessible::WordBoundary, {QStringLiteral("org"), 15, 18}},
        {QStringLiteral("ana.s5@example.org"), false, Side::At, -1, QAccessible::WordBoundary, {QStringLiteral("org"), 15, 18}},
        {QStringLiteral("ana.s5@example.org"), false, Side::Before, 18, QAccessible::WordBoundary, {QStringLiteral("."), 14, 15}},
        {QStringLiteral("ana.s5@example.org"), false, Side::At, 8, QAccessible::WordBoundary, {QStringLiteral("example"), 7, 14}},
        {QStringLiteral("ana.s5@example.org"), false, Side::After, 18, QAccessible::WordBoundary, {QString(), 18, 18}},
        {QStringLiteral("bonjour"), false, Side::Before, 7, QAccessible::CharBoundary, {QStringLiteral("r"), 6, 7}},
        {QStringLiteral("bonjour"), false, Side::At, 7, QAccessible::CharBoundary, {QString(), 7, 7}},
        {QStringLiteral("bonjour"), false, Side::At, 6, QAccessible::CharBoundary, {QStringLiteral("r"), 6, 7}},
        {QStringLiteral("bonjour"), false, Side::At, 7, QAccessible::LineBoundary, {QStringLiteral("bonjour"), 0, 7}},
        {QStringLiteral("bonjour le monde"), false, Side::After, 3, QAccessible::WordBoundary, {QStringLiteral(" "), 7, 8}},
        {QStringLiteral("Il pleut. On sort"), false, Side::At, 17, QAccessible::SentenceBoundary, {QStringLiteral("On sort"), 10, 17}},
        {QStringLiteral("Il pleut. On sort"), false, Side::Before, 17, QAccessible::SentenceBoundary, {QStringLiteral("Il pleut. "), 0, 10}},
        {QStringLiteral("secret1234"), true, Side::At, 10, QAccessible::LineBoundary, {bullets10, 0, 10}},
        {QStringLiteral("secret 1234"), true, Side::At, 11, QAccessible::WordBoundary, {QString(11, QChar(0x2022)), 0, 11}},
        {QStringLiteral("secret1234"), true, Side::Before, 10, QAccessible::CharBoundary, {QString(QChar(0x2022)), 9, 10}},
        {QString(), false, Side::At, 0, QAccessible::WordBoundary, {QString(), 0, 0}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text.toStdString() + " by " + nameOf(row.type) + " at " + std::to_string(row.offset));
        QAccessibleTextInterface *text = field(row.text, row.password);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(piece(text, row.side, row.offset, row.type), row.expected);
    }
}

// The attribute run at an offset holds the character there, the last one too: a screen reader
// reads a field run by run.
TEST_F(TextInputAccessibleTest, TheAttributeRunHoldsEveryCharacter)
{
    for (const bool password : {false, true}) {
        QAccessibleTextInterface *text = field(QStringLiteral("bonjour"), password);
        ASSERT_NE(text, nullptr);
        for (int offset = 0; offset <= 7; ++offset) {
            int start = -2, end = -2;
            text->attributes(offset, &start, &end);
            EXPECT_EQ(start, 0) << offset;
            EXPECT_EQ(end, 7) << offset;
        }
        int start = -2, end = -2;
        text->attributes(8, &start, &end);
        EXPECT_EQ(start, -1);
        EXPECT_EQ(end, -1);
        EXPECT_EQ(text->text(0, text->characterCount()).size(), 7);
    }
}

} // namespace
