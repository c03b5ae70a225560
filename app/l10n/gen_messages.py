#!/usr/bin/env python3
"""Turns the message table (messages.csv) into the C++ tables of the seven interface languages.

    gen_messages.py messages.csv OUTPUT_DIR     writes app_localizations_data.cpp and
                                                 message_texts.h
    gen_messages.py --check messages.csv        only validates the table
    gen_messages.py --uses messages.csv DIR...  names each key that a source under the folders
                                                 asks for (text<"key">) and the table lacks

The table is RFC 4180 CSV in UTF-8, one row per message:
    key      the member name of AppLocalizations
    args     the arguments, in call order: "name:int" or "name:text", separated by blanks
    format   "text", or "html" for a message that is a small HTML fragment (its text
             arguments are HTML-escaped when inserted)
    en fr es it de pt pl   the text of each language
    note     for translators; not used by the build

In a text, {name} inserts an argument and
    {count, plural, =0{...} one{...} few{...} many{...} other{...}}
chooses a form by an integer argument (=0 is taken for exactly 0 when present, one for exactly
1, the other forms by the language's CLDR plural rules; other is always required). Inside a
form, {count} inserts the number. \\n is a line break and \\\\ a backslash; every other character,
apostrophes included, stands for itself.
"""

import csv
import os
import re
import sys

LANGUAGES = ["de", "en", "es", "fr", "it", "pl", "pt"]  # order of the generated tables
CSV_LANGUAGES = ["en", "fr", "es", "it", "de", "pt", "pl"]
FORMS = ["=0", "zero", "one", "two", "few", "many", "other"]
# Categories the CLDR cardinal rules give for whole numbers in each language.
LANGUAGE_FORMS = {
    "de": {"one", "other"},
    "en": {"one", "other"},
    "es": {"one", "other"},
    "it": {"one", "other"},
    "fr": {"one", "other"},
    "pt": {"one", "other"},
    "pl": {"one", "few", "many", "other"},
}
IDENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
CPP_KEYWORDS = {"and", "or", "not", "delete", "new", "default", "case", "switch", "class",
                "register", "template", "this", "true", "false", "return", "union", "auto"}


class TableError(Exception):
    pass


class Text:
    def __init__(self, text):
        self.text = text


class Arg:
    def __init__(self, name):
        self.name = name


class Plural:
    def __init__(self, name, cases):
        self.name = name
        self.cases = cases  # list of (form, nodes)


def parse_template(s):
    nodes, i = _parse_nodes(s, 0, False)
    return nodes


def _parse_nodes(s, i, inside):
    nodes = []
    buf = []

    def flush():
        if buf:
            nodes.append(Text("".join(buf)))
            buf.clear()

    while i < len(s):
        c = s[i]
        if c == "\\":
            nxt = s[i + 1] if i + 1 < len(s) else ""
            if nxt == "n":
                buf.append("\n")
            elif nxt == "\\":
                buf.append("\\")
            else:
                raise TableError("unknown escape \\" + nxt)
            i += 2
        elif c == "{":
            flush()
            node, i = _parse_placeholder(s, i + 1)
            nodes.append(node)
        elif c == "}":
            if not inside:
                raise TableError("unexpected }")
            flush()
            return nodes, i + 1
        else:
            buf.append(c)
            i += 1
    if inside:
        raise TableError("missing }")
    flush()
    return nodes, i


def _parse_placeholder(s, i):
    j = i
    while j < len(s) and s[j] not in ",}":
        j += 1
    if j >= len(s):
        raise TableError("missing } after {")
    name = s[i:j].strip()
    if not IDENT.match(name):
        raise TableError("bad argument name {" + name)
    if s[j] == "}":
        return Arg(name), j + 1
    parts = s[j + 1:].split(",", 1)
    if len(parts) != 2 or parts[0].strip() != "plural":
        raise TableError("only {name} and {name, plural, ...} are known")
    i = j + 1 + len(parts[0]) + 1
    cases = []
    while True:
        while i < len(s) and s[i] == " ":
            i += 1
        if i >= len(s):
            raise TableError("unterminated plural")
        if s[i] == "}":
            i += 1
            break
        k = s.find("{", i)
        if k < 0:
            raise TableError("plural form without text")
        form = s[i:k].strip()
        if form not in FORMS:
            raise TableError("unknown plural form " + form)
        if any(f == form for f, _ in cases):
            raise TableError("plural form given twice: " + form)
        body, i = _parse_nodes(s, k + 1, True)
        cases.append((form, body))
    if not any(f == "other" for f, _ in cases):
        raise TableError("plural without other form")
    return Plural(name, cases), i


def used_args(nodes, out=None):
    out = set() if out is None else out
    for n in nodes:
        if isinstance(n, Arg):
            out.add(n.name)
        elif isinstance(n, Plural):
            out.add(n.name)
            for _, body in n.cases:
                used_args(body, out)
    return out


def plurals(nodes):
    for n in nodes:
        if isinstance(n, Plural):
            yield n
            for _, body in n.cases:
                yield from plurals(body)


def parse_args(spec):
    args = []
    for item in spec.split():
        name, _, kind = item.partition(":")
        if not IDENT.match(name) or kind not in ("int", "text"):
            raise TableError("bad argument declaration " + item)
        args.append((name, kind))
    if len(set(n for n, _ in args)) != len(args):
        raise TableError("argument declared twice")
    if len(args) > 2:
        raise TableError("at most two arguments")
    return args


def bare_record_ends(text):
    """Lines of the records that end with a lone LF. The table's records end with CRLF, as RFC
    4180 says; only a quoted field holds plain line breaks, as its text's own."""
    lines, quoted, line = [], False, 1
    for i, ch in enumerate(text):
        if ch == '"':
            quoted = not quoted
        elif ch == "\n":
            if not quoted and (i == 0 or text[i - 1] != "\r"):
                lines.append(line)
            line += 1
    return lines


def load(path):
    with open(path, encoding="utf-8", newline="") as f:
        text = f.read()
    bare = bare_record_ends(text)
    if bare:
        shown = ", ".join(str(n) for n in bare[:5]) + (", ..." if len(bare) > 5 else "")
        raise TableError(f"line {shown}: a record ends with LF alone; the table's records end "
                         "with CRLF (an editor or a script changed its line endings)")
    rows = list(csv.reader(text.splitlines(keepends=True)))
    header = rows[0]
    expected = ["key", "args", "format"] + CSV_LANGUAGES + ["note"]
    if header != expected:
        raise TableError("header must be " + ",".join(expected))
    messages = []
    seen = set()
    errors = []
    for line, row in enumerate(rows[1:], start=2):
        if not row or row == [""]:
            continue
        if len(row) != len(header):
            errors.append(f"line {line}: {len(row)} fields instead of {len(header)}")
            continue
        rec = dict(zip(header, row))
        key = rec["key"]
        where = f"line {line} ({key})"
        try:
            if not IDENT.match(key) or key in CPP_KEYWORDS:
                raise TableError("bad key")
            if key in seen:
                raise TableError("key given twice")
            seen.add(key)
            args = parse_args(rec["args"])
            if rec["format"] not in ("text", "html"):
                raise TableError("format must be text or html")
            kinds = dict(args)
            templates = {}
            for lang in CSV_LANGUAGES:
                text = rec[lang]
                if text == "":
                    raise TableError(f"no {lang} text")
                try:
                    nodes = parse_template(text)
                except TableError as e:
                    raise TableError(f"{lang}: {e}")
                names = used_args(nodes)
                unknown = names - kinds.keys()
                if unknown:
                    raise TableError(f"{lang}: undeclared argument(s) {sorted(unknown)}")
                for p in plurals(nodes):
                    if kinds[p.name] != "int":
                        raise TableError(f"{lang}: plural on a text argument")
                    forms = {f for f, _ in p.cases} - {"=0", "zero"}
                    extra = forms - LANGUAGE_FORMS[lang]
                    if extra:
                        raise TableError(f"{lang}: forms {sorted(extra)} never used in this language")
                    missing = LANGUAGE_FORMS[lang] - forms
                    if missing:
                        raise TableError(f"{lang}: missing plural forms {sorted(missing)}")
                templates[lang] = nodes
            english = used_args(templates["en"])
            if english != set(kinds):
                raise TableError("the English text must use every declared argument")
            for lang in CSV_LANGUAGES:
                if used_args(templates[lang]) != english:
                    raise TableError(f"{lang}: arguments differ from the English text")
            messages.append({"key": key, "args": args, "html": rec["format"] == "html",
                             "templates": templates})
        except TableError as e:
            errors.append(f"{where}: {e}")
    if errors:
        raise TableError("\n".join(errors))
    return messages


def cpp_string(text):
    out = []
    for ch in text:
        o = ord(ch)
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "\n":
            out.append("\\n")
        elif o < 0x20 or o == 0x7f:
            out.append("\\x%02x" % o)
        elif o < 0x80:
            out.append(ch)
        elif o <= 0xFFFF:
            out.append("\\u%04x" % o)
        else:
            out.append("\\U%08x" % o)
    # A hex escape must not run into a following hex digit; \u escapes have fixed length.
    return 'u"' + "".join(out) + '"'


def utf16_length(text):
    return len(text.encode("utf-16-le")) // 2


class Emitter:
    def __init__(self):
        self.nodes = []  # (kind, arg, first, count, text)
        self.cases = []  # (form, first, count)

    def emit_sequence(self, nodes, argindex):
        # Children are laid out first, then this sequence as one contiguous block.
        entries = []
        for n in nodes:
            if isinstance(n, Text):
                entries.append(("Text", 0, 0, 0, n.text))
            elif isinstance(n, Arg):
                entries.append(("Arg", argindex[n.name], 0, 0, None))
            else:
                case_entries = []
                for form, body in n.cases:
                    first, count = self.emit_sequence(body, argindex)
                    case_entries.append((form, first, count))
                cfirst = len(self.cases)
                self.cases.extend(case_entries)
                entries.append(("Plural", argindex[n.name], cfirst, len(case_entries), None))
        first = len(self.nodes)
        self.nodes.extend(entries)
        return first, len(entries)


FORM_ENUM = {"=0": "Zero", "zero": "Zero", "one": "One", "two": "Two", "few": "Few",
             "many": "Many", "other": "Other"}


def generate(messages, outdir):
    os.makedirs(outdir, exist_ok=True)
    _write(os.path.join(outdir, "message_texts.h"), message_texts(messages))

    em = Emitter()
    spans = []
    for m in messages:
        argindex = {n: i for i, (n, _) in enumerate(m["args"])}
        row = []
        for lang in LANGUAGES:
            row.append(em.emit_sequence(m["templates"][lang], argindex))
        spans.append(row)

    out = ["// Generated from messages.csv by gen_messages.py. Do not edit.", "",
           '#include "l10n/app_localizations.h"', '#include "l10n/message_data.h"', "",
           "#include <string_view>", "",
           "namespace tolva::l10n_data {", "",
           f"constexpr int kMessageCountConst = {len(messages)};",
           "const int kMessageCount = kMessageCountConst;", ""]
    out.append("// The keys again, for the compiler's look-up of each message's index.")
    out.append("constexpr const char *kKeys[] = {")
    for m in messages:
        out.append(f'    "{m["key"]}",')
    out.append("};")
    out.append("")
    out.append("const MessageDef kMessages[] = {")
    for m in messages:
        names = ", ".join(f'"{n}"' for n, _ in m["args"]) or "nullptr"
        kinds = ", ".join("ArgKind::Int" if k == "int" else "ArgKind::Text" for _, k in m["args"]) or "ArgKind::Int"
        out.append(f'    {{"{m["key"]}", {len(m["args"])}, {str(m["html"]).lower()}, {{{names}}}, {{{kinds}}}}},')
    out.append("};")
    out.append("")
    out.append("const Node kNodes[] = {")
    for kind, arg, first, count, text in em.nodes:
        if text is None:
            out.append(f"    {{NodeKind::{kind}, {arg}, {first}, {count}, nullptr, 0}},")
        else:
            out.append(f"    {{NodeKind::{kind}, 0, 0, 0, {cpp_string(text)}, {utf16_length(text)}}},")
    out.append("};")
    out.append("")
    out.append("const Case kCases[] = {")
    for form, first, count in em.cases:
        out.append(f"    {{PluralForm::{FORM_ENUM[form]}, {first}, {count}}},")
    if not em.cases:
        out.append("    {PluralForm::Other, 0, 0},")
    out.append("};")
    out.append("")
    out.append("const Span kTemplates[][kLanguageCount] = {")
    for row in spans:
        out.append("    {" + ", ".join(f"{{{f}, {c}}}" for f, c in row) + "},")
    out.append("};")
    out.append("")
    out.append("} // namespace tolva::l10n_data")
    out.append("")
    out.append("namespace tolva {")
    out.append("")
    out.append("namespace {")
    out.append("")
    out.append("template <std::size_t N>")
    out.append("consteval int messageIndex(const MessageKey<N> &key)")
    out.append("{")
    out.append("    for (int i = 0; i < l10n_data::kMessageCountConst; ++i) {")
    out.append("        if (std::string_view(l10n_data::kKeys[i]) == std::string_view(key.name, N - 1))")
    out.append("            return i;")
    out.append("    }")
    out.append("    return -1;")
    out.append("}")
    out.append("")
    out.append("} // namespace")
    out.append("")
    out.append("template <MessageKey Key, l10n_data::ArgKind... Kinds>")
    out.append("QString AppLocalizations::textOf(std::initializer_list<l10n_data::MessageArg> args) const")
    out.append("{")
    out.append("    constexpr int index = messageIndex(Key);")
    out.append("    static_assert(index >= 0);")
    out.append("    return build(index, args);")
    out.append("}")
    out.append("")
    for m in messages:
        kinds = "".join(", l10n_data::ArgKind::" + ("Int" if k == "int" else "Text") for _, k in m["args"])
        out.append(f'template QString AppLocalizations::textOf<"{m["key"]}"{kinds}>(std::initializer_list<l10n_data::MessageArg>) const;')
    out.append("")
    out.append("} // namespace tolva")
    _write(os.path.join(outdir, "app_localizations_data.cpp"), "\n".join(out) + "\n")


def message_texts(messages):
    """The plain texts (no arguments) as properties of one QML type, so that the QML tools know
    every key and a misspelt one is found before it runs."""
    plain = [m["key"] for m in messages if not m["args"]]
    out = ["// Generated from messages.csv by gen_messages.py. Do not edit.",
           "#pragma once", "",
           "#include <QObject>", "#include <QString>", "#include <QtQml/qqmlregistration.h>", "",
           "#include <array>", "#include <utility>", "",
           "namespace tolva {", "",
           "// The interface language's plain texts, one property each (Messages.texts in QML).",
           "class MessageTexts : public QObject {",
           "    Q_OBJECT",
           "    QML_ANONYMOUS"]
    out += [f"    Q_PROPERTY(QString {k} READ {k} NOTIFY changed)" for k in plain]
    out += ["public:",
            f"    static constexpr int count = {len(plain)};",
            "    // The keys in the order of values().",
            "    static constexpr std::array<const char *, count> keys = {",
            *[f'        "{k}",' for k in plain],
            "    };", "",
            "    explicit MessageTexts(QObject *parent)",
            "        : QObject(parent)",
            "    {",
            "    }",
            "    void setValues(std::array<QString, count> values)",
            "    {",
            "        _values = std::move(values);",
            "        emit changed();",
            "    }", ""]
    out += [f"    QString {k}() const {{ return _values[{i}]; }}" for i, k in enumerate(plain)]
    out += ["", "signals:", "    void changed();", "",
            "private:", "    std::array<QString, count> _values;", "};", "",
            "} // namespace tolva", ""]
    return "\n".join(out)


def _write(path, content):
    # Leave an unchanged file alone so that nothing recompiles for nothing.
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == content:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(content)


def unknown_uses(messages, folders):
    """(file, line, key) of each message key asked for in C++ sources that the table lacks. A
    string as a template argument is only ever a message's key (MessageKey)."""
    keys = {m["key"] for m in messages}
    use = re.compile(r'<"([A-Za-z_][A-Za-z0-9_]*)"')
    found = []
    for folder in folders:
        for dirpath, _, names in os.walk(folder):
            for name in sorted(names):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8") as f:
                    for number, line in enumerate(f, start=1):
                        found += [(path, number, k) for k in use.findall(line) if k not in keys]
    return found


def main(argv):
    try:
        if len(argv) >= 4 and argv[1] == "--uses":
            unknown = unknown_uses(load(argv[2]), argv[3:])
            for path, number, key in unknown:
                print(f"{path}:{number}: message key \"{key}\" is not in the table", file=sys.stderr)
            return 1 if unknown else 0
        if len(argv) == 3 and argv[1] == "--check":
            messages = load(argv[2])
            print(f"{len(messages)} messages, {len(CSV_LANGUAGES)} languages: OK")
            return 0
        if len(argv) == 3:
            generate(load(argv[1]), argv[2])
            return 0
    except TableError as e:
        print(f"message table: error:\n{e}", file=sys.stderr)
        return 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
