#!/usr/bin/env python3
"""The layer check on small trees: a tree in order passes, and each way of using a folder above
fails with the place of the use (CTest: app_layers_selftest)."""
import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

LAYERS = """\
[Ground]
share_extension/handoff
core
design_system
[Data and rules]
features/data
[Screens]
features/screen
[Top]
navigation
qml
main
share_extension
"""

# Every kind of use, each pointing down; comments and strings that name a type above are no use.
IN_ORDER = {
    "app/core/log.h": "#pragma once\n",
    "app/core/opener.h": "#pragma once\nextern const Provider<Opener> openerProvider;\n",
    "app/core/opener.cpp": '#include "core/opener.h"\n'
                           'const Provider<Opener> openerProvider(QStringLiteral("o"), [](Ref &) { return Opener{}; });\n',
    "app/core/storage/file.cpp": '#include "handoff/private_files.h"\n#include "../log.h"\n',
    "app/design_system/Button.qml": "import QtQuick\nItem {}\n",
    "app/design_system/theme.h": "#pragma once\n#include <core/log.h>\n",
    "app/features/data/data.h": '#pragma once\n#include "core/log.h"\n',
    "app/features/data/DataView.qml": 'import Tolva\n// A Screen would go here.\nButton { text: "Screen" }\n',
    "app/features/screen/screen.h": "#pragma once\nvoid show();\n",
    "app/features/screen/screen.cpp": '#include "features/screen/screen.h"\nvoid show()\n{\n}\n',
    "app/core/show.cpp": "void show()\n{\n}\n",
    "app/features/screen/Screen.qml": "import Tolva\nItem { Button {} DataView {} }\n",
    "app/navigation/router_model.h": "#pragma once\nclass RouterModel : public QObject\n{\n    Q_OBJECT\n};\n",
    "app/navigation/routes.cpp": 'auto screen = QUrl("qrc:/Tolva/features/screen/Screen.qml");\n',
    "app/navigation/nav_model.h": "#pragma once\nclass NavModel : public QObject\n{\n    Q_OBJECT\n    QML_ELEMENT\n};\n",
    "app/qml/web_gate.h": "#pragma once\nclass WebGate : public QObject {};\n",
    "app/qml/register_types.cpp": '#include "navigation/router_model.h"\n#include "qml/web_gate.h"\n'
                                  'void registerQmlTypes()\n{\n'
                                  '    qmlRegisterType<RouterModel>(uri, 1, 0, "RouterModel");\n'
                                  '    qmlRegisterSingletonInstance(uri, 1, 0, "Gate", new WebGate(qApp));\n}\n',
    "app/Main.qml": "import Tolva\nItem { RouterModel {} NavModel {} Component.onCompleted: Gate.prepare() }\n",
    "share_extension/handoff/private_files.h": "#pragma once\n",
    "share_extension/main.cpp": '#include "handoff/private_files.h"\n',
}

# name: (files added to the tree in order, what the check prints)
BROKEN = {
    "an include in <> upward": (
        {"app/core/log.cpp": "#include <features/data/data.h>\n"},
        "app/core/log.cpp:1: core -> features/data (a layer above): includes <features/data/data.h>"),
    "a relative include upward": (
        {"app/features/data/data.cpp": '#include "core/log.h"\n\n#include "../screen/screen.h"\n'},
        'app/features/data/data.cpp:3: features/data -> features/screen (a layer above): '
        'includes "../screen/screen.h"'),
    "an include upward from a .hpp": (
        {"app/core/util.hpp": '#include "design_system/theme.h"\n'},
        "app/core/util.hpp:1: core -> design_system (a layer above)"),
    "an include upward from a .mm": (
        {"app/core/mac.mm": '#include "features/data/data.h"\n'},
        "app/core/mac.mm:1: core -> features/data (a layer above)"),
    "an include sideways": (
        {"app/features/screen/other.h": "#pragma once\n",
         "app/features/data/side.cpp": '#include "features/screen/other.h"\n'},
        "app/features/data/side.cpp:1: features/data -> features/screen (a layer above)"),
    "the hand-off library including the core": (
        {"share_extension/handoff/channel.cpp": '#include "core/log.h"\n'},
        "share_extension/handoff/channel.cpp:1: share_extension/handoff -> core (a layer above)"),
    "a QML component of a higher folder": (
        {"app/features/data/Row.qml": "import Tolva\n\nColumn {\n    Screen {}\n}\n"},
        "app/features/data/Row.qml:4: features/data -> features/screen (a layer above): uses Screen"),
    "a registered C++ type of a higher folder": (
        {"app/features/screen/Back.qml": "import Tolva.Models\nItem {\n    RouterModel { id: router }\n}\n"},
        "app/features/screen/Back.qml:3: features/screen -> navigation (a layer above): uses RouterModel"),
    "a singleton of a higher folder": (
        {"app/features/data/Page.qml": "Item {\n    Component.onCompleted: Gate.prepare()\n}\n"},
        "app/features/data/Page.qml:2: features/data -> qml (a layer above): uses Gate"),
    "a QML_ELEMENT type of a higher folder": (
        {"app/design_system/Bar.qml": "Item { NavModel {} }\n"},
        "app/design_system/Bar.qml:1: design_system -> navigation (a layer above): uses NavModel"),
    "a QML file of a higher folder loaded by address": (
        {"app/core/loader.cpp": '\nQUrl u(QStringLiteral("qrc:/Tolva/features/screen/Screen.qml"));\n'},
        "app/core/loader.cpp:2: core -> features/screen (a layer above): loads qrc:/Tolva/features/screen/Screen.qml"),
    "a provider defined above its declaration": (
        {"app/core/hooks.h": "#pragma once\n\nextern const FutureFamily<std::vector<int>,\n    QString> &hooksProvider;\n",
         "app/features/screen/hooks.cpp": "#include \"core/hooks.h\"\n"
                                          "const FutureFamily<std::vector<int>, QString> &hooksProvider\n"
                                          "    = *makeFutureFamily<std::vector<int>, QString>(QStringLiteral(\"h\"), build);\n"},
        "app/core/hooks.h:3: core -> features/screen (a layer above): declares hooksProvider, "
        "defined in app/features/screen/hooks.cpp:2"),
    "a function defined above its declaration": (
        {"app/core/help.h": "#pragma once\n\nQCoro::Task<void> showHelp(ProviderContainer *container,\n    QString page);\n",
         "app/features/data/help.cpp": '#include "core/help.h"\n\nQCoro::Task<void> showHelp(ProviderContainer *c, QString page)\n{\n}\n'},
        "app/core/help.h:3: core -> features/data (a layer above): declares showHelp(), "
        "defined in app/features/data/help.cpp:3"),
    "a folder of QML only that has no layer": (
        {"app/features/extra/Extra.qml": "Item {}\n"},
        "features/extra has no layer"),
    "an allowed edge that is gone": (
        {"tools/layers/layers.txt": LAYERS + "allow core -> navigation\n"},
        "core no longer uses navigation; remove it from the allow-list"),
}


def check(files):
    """The check's exit status and output on a tree of `files`."""
    with tempfile.TemporaryDirectory() as root:
        for relative, text in {"tools/layers/layers.txt": LAYERS, **files}.items():
            path = os.path.join(root, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            status = check_layers.main(["--root", root, "--no-doc"])
        return status, out.getvalue()


class LayerCheck(unittest.TestCase):
    def test_a_tree_in_order_passes(self):
        status, out = check(IN_ORDER)
        self.assertEqual(status, 0, out)

    def test_each_use_above_fails_at_its_place(self):
        for name, (files, expected) in BROKEN.items():
            with self.subTest(name):
                status, out = check({**IN_ORDER, **files})
                self.assertEqual(status, 1, out)
                self.assertIn(expected, out)

    def test_an_allowed_edge_passes(self):
        status, out = check({**IN_ORDER, "app/core/up.cpp": '#include "features/screen/screen.h"\n',
                             "tools/layers/layers.txt": LAYERS + "allow core -> features/screen  # why\n"})
        self.assertEqual(status, 0, out)
        self.assertIn("1 allowed edge(s) still break it", out)


if __name__ == "__main__":
    unittest.main()
