#!/usr/bin/env python3
"""The message table's generator on small tables: the line endings it refuses, and the keys
asked for in sources that the table lacks."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "app", "l10n"))
import gen_messages  # noqa: E402

HEADER = "key,args,format,en,fr,es,it,de,pt,pl,note"
ROW = "hello,,text,Hello,Bonjour,Hola,Ciao,Hallo,Olá,Cześć,"
MULTILINE = 'twoLines,,text,"One\nTwo","Un\nDeux","Uno\nDos","Uno\nDue","Eins\nZwei","Um\nDois","Jeden\nDwa",'


class LineEndings(unittest.TestCase):
    def load(self, text):
        with tempfile.NamedTemporaryFile("w", encoding="utf-8", newline="", suffix=".csv", delete=False) as f:
            f.write(text)
        try:
            return gen_messages.load(f.name)
        finally:
            os.unlink(f.name)

    def test_cases(self):
        cases = [
            ("CRLF records", f"{HEADER}\r\n{ROW}\r\n", None),
            ("a line break inside a quoted text", f"{HEADER}\r\n{MULTILINE}\r\n{ROW}\r\n", None),
            ("every record turned to LF", f"{HEADER}\n{ROW}\n", "line 1, 2"),
            ("one row added with LF", f"{HEADER}\r\n{ROW}\r\n{MULTILINE}\n", "line 10"),
        ]
        for name, text, error in cases:
            with self.subTest(name):
                if error is None:
                    self.assertTrue(self.load(text))
                else:
                    with self.assertRaisesRegex(gen_messages.TableError, error):
                        self.load(text)


class Uses(unittest.TestCase):
    def test_a_key_the_table_lacks_is_named_with_its_place(self):
        messages = [{"key": "hello"}]
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "a.cpp"), "w", encoding="utf-8") as f:
                f.write('auto a = t.text<"hello">();\nauto b = t.text<"helo">();\n')
            found = gen_messages.unknown_uses(messages, [folder])
        self.assertEqual([(os.path.basename(p), n, k) for p, n, k in found], [("a.cpp", 2, "helo")])


if __name__ == "__main__":
    unittest.main()
