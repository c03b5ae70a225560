#pragma once

// Layout of the generated message tables (app_localizations_data.cpp, written by
// gen_messages.py from messages.csv). A template is a sequence of nodes: literal text, an
// argument, or a plural choice whose cases are sequences of their own.

#include <QString>
#include <QtGlobal>

#include <variant>

namespace tolva::l10n_data {

// Tables in the order de, en, es, fr, it, pl, pt.
constexpr int kLanguageCount = 7;

enum class NodeKind : quint8 { Text, Arg, Plural };
enum class PluralForm : quint8 { Zero, One, Two, Few, Many, Other };
enum class ArgKind : quint8 { Int, Text };

struct Node {
    NodeKind kind;
    quint8 arg;  // Arg, Plural: index of the argument
    int first;   // Plural: first case in kCases
    int count;   // Plural: number of cases
    const char16_t *text; // Text
    int length;
};

struct Case {
    PluralForm form;
    int first; // nodes in kNodes
    int count;
};

struct Span {
    int first;
    int count;
};

struct MessageDef {
    const char *key;
    int argCount;
    bool html;
    const char *argNames[2];
    ArgKind argKinds[2];
};

using MessageArg = std::variant<qint64, QString>;

extern const int kMessageCount;
extern const MessageDef kMessages[];
extern const Node kNodes[];
extern const Case kCases[];
extern const Span kTemplates[][kLanguageCount];

} // namespace tolva::l10n_data
