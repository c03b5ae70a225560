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
[Ground] tolva_core Tolva.Core
libs/handoff
core
design_system
[Data and rules] tolva_data Tolva.Data
features/data
[Screens] tolva_screens Tolva.Screens
features/data_screens
[Top] tolva_app Tolva
navigation
qml_engine
main
share_extension
"""

# Every kind of use, each pointing down; comments and strings that name a type or a module above
# are no use.
IN_ORDER = {
    "app/core/log.h": "#pragma once\n",
    "app/core/opener.h": "#pragma once\nextern const Provider<Opener> openerProvider;\n",
    "app/core/opener.cpp": '#include "core/opener.h"\n'
                           'const Provider<Opener> openerProvider(QStringLiteral("o"), [](Ref &) { return Opener{}; });\n',
    "app/core/storage/file.cpp": '#include "handoff/private_files.h"\n#include "../log.h"\n',
    "app/design_system/Button.qml": "import QtQuick\nimport Tolva.Core\nItem {}\n",
    "app/design_system/theme.h": "#pragma once\n#include <core/log.h>\n",
    "app/features/data/data.h": '#pragma once\n#include "core/log.h"\n',
    "app/design_system/DataView.qml": 'import Tolva.Core\nimport Tolva.Core 1.0 as Kit\n'
                                      '/* A Screen would go here, with\nimport Tolva.Screens\n*/\n'
                                      'Button { text: "Screen"; property string s: "import Tolva" }\n',
    "app/features/data/format.js": ".pragma library\n.import Tolva.Core 1.0 as Core\n",
    "app/features/data_screens/screen.h": "#pragma once\nvoid show();\n",
    "app/features/data_screens/screen.cpp": '#include "features/data_screens/screen.h"\nvoid show()\n{\n}\n',
    "app/core/show.cpp": "void show()\n{\n}\n",
    "app/features/data_screens/Screen.qml": "import Tolva.Screens\nItem { Button {} DataView {} }\n",
    "app/navigation/router_model.h": "#pragma once\nclass RouterModel : public QObject\n{\n    Q_OBJECT\n    QML_ELEMENT\n};\n",
    "app/navigation/routes.cpp": 'auto screen = QUrl("qrc:/Tolva/Screens/features/data_screens/Screen.qml");\n',
    "app/navigation/nav_model.h": "#pragma once\nclass NavModel : public QObject\n{\n    Q_OBJECT\n    QML_ELEMENT\n};\n",
    "app/qml_engine/web_gate.h": "#pragma once\nclass WebGate : public QObject\n{\n    Q_OBJECT\n    QML_NAMED_ELEMENT(Gate)\n"
                          "    QML_SINGLETON\n};\n",
    "app/Main.qml": 'import Tolva\nItem { RouterModel {} NavModel {} Component.onCompleted: Gate.prepare()\n'
                    '    Loader { source: "qrc:/Tolva/Core/design_system/Button.qml" } }\n',
    "app/main.cpp": 'engine.load(QUrl(QStringLiteral("qrc:/Tolva/Main.qml")));\n',
    "libs/handoff/private_files.h": "#pragma once\n",
    "share_extension/main.cpp": '#include "handoff/private_files.h"\n',
}

# name: (files added to the tree in order, what the check prints)
BROKEN = {
    "an include in <> upward": (
        {"app/core/log.cpp": "#include <features/data/data.h>\n"},
        "app/core/log.cpp:1: core -> features/data (a layer above): includes <features/data/data.h>"),
    "a relative include upward": (
        {"app/features/data/data.cpp": '#include "core/log.h"\n\n#include "../data_screens/screen.h"\n'},
        'app/features/data/data.cpp:3: features/data -> features/data_screens (a layer above): '
        'includes "../data_screens/screen.h"'),
    "an include upward from a .hpp": (
        {"app/core/util.hpp": '#include "design_system/theme.h"\n'},
        "app/core/util.hpp:1: core -> design_system (a layer above)"),
    "an include upward from a .mm": (
        {"app/core/mac.mm": '#include "features/data/data.h"\n'},
        "app/core/mac.mm:1: core -> features/data (a layer above)"),
    "an include sideways": (
        {"app/features/data_screens/other.h": "#pragma once\n",
         "app/features/data/side.cpp": '#include "features/data_screens/other.h"\n'},
        "app/features/data/side.cpp:1: features/data -> features/data_screens (a layer above)"),
    "the hand-off library including the core": (
        {"libs/handoff/channel.cpp": '#include "core/log.h"\n'},
        "libs/handoff/channel.cpp:1: libs/handoff -> core (a layer above)"),
    "a QML component of a higher folder": (
        {"app/features/data/Row.qml": "import Tolva\n\nColumn {\n    Screen {}\n}\n"},
        "app/features/data/Row.qml:4: features/data -> features/data_screens (a layer above): uses Screen"),
    "a C++ type of a higher folder": (
        {"app/features/data_screens/Back.qml": "import Tolva.Screens\nItem {\n    RouterModel { id: router }\n}\n"},
        "app/features/data_screens/Back.qml:3: features/data_screens -> navigation (a layer above): uses RouterModel"),
    "a type registered by hand in a higher folder": (
        {"app/qml_engine/extra.h": "#pragma once\nclass Extra : public QObject {};\n",
         "app/qml_engine/register_extra.cpp": '#include "qml_engine/extra.h"\n'
                                       'void registerExtra()\n{\n    qmlRegisterType<Extra>(uri, 1, 0, "Extra");\n}\n',
         "app/features/data/Extras.qml": "import Tolva.Data\nExtra {}\n"},
        "app/features/data/Extras.qml:2: features/data -> qml_engine (a layer above): uses Extra (app/qml_engine/extra.h)"),
    "a singleton of a higher folder": (
        {"app/features/data/Page.qml": "Item {\n    Component.onCompleted: Gate.prepare()\n}\n"},
        "app/features/data/Page.qml:2: features/data -> qml_engine (a layer above): uses Gate"),
    "a QML_ELEMENT type of a higher folder": (
        {"app/design_system/Bar.qml": "Item { NavModel {} }\n"},
        "app/design_system/Bar.qml:1: design_system -> navigation (a layer above): uses NavModel"),
    "a QML file of a higher folder loaded by address": (
        {"app/core/loader.cpp": '\nQUrl u(QStringLiteral("qrc:/Tolva/Screens/features/data_screens/Screen.qml"));\n'},
        "app/core/loader.cpp:2: core -> features/data_screens (a layer above): "
        "loads qrc:/Tolva/Screens/features/data_screens/Screen.qml"),
    "a QML file of a higher folder loaded by address from QML": (
        {"app/features/data/Pane.qml": 'import Tolva.Data\nLoader {\n    source: "qrc:/Tolva/Screens/features/data_screens/Screen.qml"\n}\n'},
        "app/features/data/Pane.qml:3: features/data -> features/data_screens (a layer above)"),
    "an address with the module of another group": (
        {"app/navigation/more_routes.cpp": 'auto s = QUrl("qrc:/Tolva/Data/features/data_screens/Screen.qml");\n'},
        "app/navigation/more_routes.cpp:1: loads qrc:/Tolva/Data/features/data_screens/Screen.qml, but features/data_screens "
        "is in Tolva.Screens: qrc:/Tolva/Screens/features/data_screens/Screen.qml"),
    "an address without its module": (
        {"app/navigation/more_routes.cpp": 'auto s = QUrl("qrc:/Tolva/features/data_screens/Screen.qml");\n'},
        "app/navigation/more_routes.cpp:1: loads qrc:/Tolva/features/data_screens/Screen.qml, but features/data_screens "
        "is in Tolva.Screens: qrc:/Tolva/Screens/features/data_screens/Screen.qml"),
    "an address of the top module for a file of another": (
        {"app/core/splash.cpp": 'auto s = QUrl("qrc:/Tolva/Core/Main.qml");\n'},
        "app/core/splash.cpp:1: loads qrc:/Tolva/Core/Main.qml, but main is in Tolva: qrc:/Tolva/Main.qml"),
    "an address to a file that does not exist, from C++": (
        {"app/navigation/more_routes.cpp": '\nauto s = QUrl("qrc:/Tolva/Screens/features/data_screens/Gone.qml");\n'},
        "app/navigation/more_routes.cpp:2: loads qrc:/Tolva/Screens/features/data_screens/Gone.qml, a file that does not "
        "exist (app/features/data_screens/Gone.qml)"),
    "an address to a file that does not exist, from QML": (
        {"app/features/data_screens/Host.qml": 'import Tolva.Screens\nLoader { source: "qrc:/Tolva/Core/design_system/Gone.qml" }\n'},
        "app/features/data_screens/Host.qml:2: loads qrc:/Tolva/Core/design_system/Gone.qml, a file that does not exist"),
    "an import of a module above": (
        {"app/features/data/Row.qml": "import QtQuick\nimport Tolva.Screens\nItem {}\n"},
        "app/features/data/Row.qml:2: features/data imports Tolva.Screens, a module above its layer "
        "(Data and rules, Tolva.Data)"),
    "an import of the top module below it": (
        {"app/design_system/Top.qml": "import Tolva 1.0 as App\nItem {}\n"},
        "app/design_system/Top.qml:1: design_system imports Tolva, a module above its layer"),
    "a JavaScript import of a module above": (
        {"app/core/util.js": ".pragma library\n.import Tolva.Data 1.0 as L\n"},
        "app/core/util.js:2: core imports Tolva.Data, a module above its layer"),
    "an import of a module no group declares": (
        {"app/features/data_screens/Old.qml": "import Tolva.Models\nItem {}\n"},
        "app/features/data_screens/Old.qml:1: imports Tolva.Models, a module that no group of tools/layers/layers.txt declares"),
    "a provider defined above its declaration": (
        {"app/core/hooks.h": "#pragma once\n\nextern const FutureFamily<std::vector<int>,\n    QString> &hooksProvider;\n",
         "app/features/data_screens/hooks.cpp": "#include \"core/hooks.h\"\n"
                                          "const FutureFamily<std::vector<int>, QString> &hooksProvider\n"
                                          "    = *makeFutureFamily<std::vector<int>, QString>(QStringLiteral(\"h\"), build);\n"},
        "app/core/hooks.h:3: core -> features/data_screens (a layer above): declares hooksProvider, "
        "defined in app/features/data_screens/hooks.cpp:2"),
    "a provider declared inside a namespace on one line": (
        {"app/core/pick.h": "#pragma once\nnamespace tolva { extern const Provider<Pick> pickProvider; }\n",
         "app/features/data_screens/pick.cpp": "#include \"core/pick.h\"\n"
                                         "const Provider<Pick> pickProvider(QStringLiteral(\"p\"), build);\n"},
        "app/core/pick.h:2: core -> features/data_screens (a layer above): declares pickProvider, "
        "defined in app/features/data_screens/pick.cpp:2"),
    "a provider defined inside a namespace on one line": (
        {"app/core/pick.h": "#pragma once\nnamespace tolva {\nextern const Provider<Pick> pickProvider;\n}\n",
         "app/features/data_screens/pick.cpp": "#include \"core/pick.h\"\n"
                                         "namespace tolva { const Provider<Pick> pickProvider(QStringLiteral(\"p\"), build); }\n"},
        "app/core/pick.h:3: core -> features/data_screens (a layer above): declares pickProvider, "
        "defined in app/features/data_screens/pick.cpp:2"),
    "a function defined above its declaration": (
        {"app/core/help.h": "#pragma once\n\nQCoro::Task<void> showHelp(ProviderContainer *container,\n    QString page);\n",
         "app/features/data/help.cpp": '#include "core/help.h"\n\nQCoro::Task<void> showHelp(ProviderContainer *c, QString page)\n{\n}\n'},
        "app/core/help.h:3: core -> features/data (a layer above): declares showHelp(), "
        "defined in app/features/data/help.cpp:3"),
    "a folder of QML only that has no layer": (
        {"app/features/extra/Extra.qml": "Item {}\n"},
        "features/extra has no layer"),
    "a folder of the core named after a feature": (
        {"app/core/data/rows.h": "#pragma once\n"},
        "app/core/data/rows.h: core holds data, the name of app/features/data; move it into that folder"),
    "a file of the core named after a feature": (
        {"app/core/storage/data_screens.cpp": "int x;\n"},
        "app/core/storage/data_screens.cpp: core holds data_screens, the name of app/features/data_screens"),
    "a statement of the core on a table of the course": (
        {"app/features/data/tables.cpp": 'auto make = QStringLiteral("CREATE TABLE IF NOT EXISTS card_stat (id)");\n',
         "app/core/count.cpp": '// FROM card_stat, in a comment, says nothing\n'
                               'auto q = QStringLiteral("SELECT count(*) FROM card_stat");\n'},
        "app/core/count.cpp:2: the ground names the course's table card_stat"),
    "screens named as data": (
        {"tools/layers/layers.txt": LAYERS.replace("features/data_screens", "features/pages")},
        "features/pages stands among the screens; name it features/pages_screens"),
    "data named as screens": (
        {"tools/layers/layers.txt": LAYERS.replace("features/data\n", "features/data_screens\n", 1)},
        "features/data_screens is named for screens but stands in Data and rules"),
    "a screen in a data folder": (
        {"app/features/data/Page.qml": "import Tolva.Data\nItem {}\n"},
        "app/features/data/Page.qml: a QML file in a data folder; its screen belongs in features/data_screens"),
    "an allowed edge that is gone": (
        {"tools/layers/layers.txt": LAYERS + "allow core -> navigation\n"},
        "core no longer uses navigation; remove it from the allow-list"),
}


def check(files):
    """The check's exit status and output on a tree of `files`; a layers.txt it cannot read ends
    it with SystemExit."""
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
        cases = {
            "an include": ("allow core -> features/data_screens  # why\n",
                           {"app/core/up.cpp": '#include "features/data_screens/screen.h"\n'}),
            "a QML type of the module above": ("allow design_system -> features/data_screens  # why\n",
                                               {"app/design_system/Up.qml": "import Tolva.Screens\nScreen {}\n"}),
        }
        for name, (allow, files) in cases.items():
            with self.subTest(name):
                status, out = check({**IN_ORDER, **files, "tools/layers/layers.txt": LAYERS + allow})
                self.assertEqual(status, 0, out)
                self.assertIn("1 allowed edge(s) still break it", out)

    def test_a_group_needs_its_library_and_module(self):
        cases = {
            "no library nor module": ("[Ground]\ncore\n", "layers.txt:1: expected '[name] library module'"),
            "no module": ("[Ground] tolva_core\ncore\n", "layers.txt:1: expected '[name] library module'"),
            "a module not ours": ("[Ground] tolva_core Other.Core\ncore\n", "layers.txt:1: expected"),
            "a module twice": ("[Ground] tolva_core Tolva.Core\ncore\n[Top] tolva_app Tolva.Core\nmain\n",
                               "layers.txt:3: Ground builds tolva_core and Tolva.Core already"),
            "a folder before the first group": ("core\n[Ground] tolva_core Tolva.Core\n",
                                                "layers.txt:1: core stands before the first group"),
        }
        for name, (layers, expected) in cases.items():
            with self.subTest(name):
                with self.assertRaises(SystemExit) as stopped:
                    check({"app/core/log.h": "#pragma once\n", "tools/layers/layers.txt": layers})
                self.assertIn(expected, str(stopped.exception.code))


if __name__ == "__main__":
    unittest.main()
