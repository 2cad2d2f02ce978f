#!/usr/bin/env python3
"""Tests of check_layers.py: the project passes, and each kind of forbidden include and each
source outside its module's namespace is caught."""
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)

import check_layers  # noqa: E402

TABLE = textwrap.dedent("""\
    library lib_low:
    library lib_ui: lib_low/text
    library lib_app: lib_low lib_ui

    modules lib_app
    level shell: app
    level features separate: canvas panels
    level shared: widgets
    level logic: doc prefs

    external gui.h: lib_ui lib_app/widgets
    external gtest/*: tests

    namespaces lib_app lib::app: app
    """)

BASE_FILES = {
    "lib_low/src/text.hpp": "",
    "lib_low/src/model.hpp": '#include "text.hpp"\n',
    "lib_low/tests/fixture.hpp": '#include "model.hpp"\n',
    "lib_ui/src/ui/context.hpp": '#include "text.hpp"\n#include <gui.h>\n',
    "lib_app/src/app/app.hpp": '#include "canvas/canvas.hpp"\n#include "panels/panels.hpp"\n',
    "lib_app/src/canvas/canvas.hpp": '#include "widgets/button.hpp"\n#include "doc/session.hpp"\n',
    "lib_app/src/panels/panels.hpp": '#include "doc/session.hpp"\n',
    "lib_app/src/widgets/button.hpp": '#include <gui.h>\n#include "ui/context.hpp"\n',
    "lib_app/src/doc/session.hpp": '#include "model.hpp"\n#include "prefs/prefs.hpp"\n',
    "lib_app/src/prefs/prefs.hpp": '#include <vector>\n',
    "lib_app/tests/session_test.cpp": '#include "doc/session.hpp"\n#include "fixture.hpp"\n#include <gtest/gtest.h>\n',
}


def make_tree(root, files, table=TABLE):
    with open(os.path.join(root, "LAYERS.txt"), "w") as f:
        f.write(table)
    for name, text in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)


class Fixture(unittest.TestCase):
    def problems(self, changes, allowances=None):
        files = dict(BASE_FILES)
        files.update(changes)
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, files)
            return check_layers.check(root, allowances or {})

    def test_the_fixture_passes(self):
        self.assertEqual(self.problems({}), [])

    def test_forbidden_includes(self):
        rows = [
            ("a feature includes another feature",
             {"lib_app/src/panels/panels.hpp": '#include "canvas/canvas.hpp"\n'},
             "lib_app/src/panels/panels.hpp:1: #include \"canvas/canvas.hpp\": lib_app/panels may not include "
             "lib_app/canvas: modules of this level never include each other"),
            ("logic reaches up to the shell",
             {"lib_app/src/prefs/prefs.hpp": '#include "app/app.hpp"\n'},
             "lib_app/src/prefs/prefs.hpp:1: #include \"app/app.hpp\": lib_app/prefs may not include "
             "lib_app/app, a higher level"),
            ("a lower library includes a higher one",
             {"lib_low/src/model.hpp": '#include "doc/session.hpp"\n'},
             "lib_low/src/model.hpp:1: #include \"doc/session.hpp\": lib_low may not include lib_app/doc"),
            ("a library reaches past the one module it may use",
             {"lib_ui/src/ui/context.hpp": '#include "model.hpp"\n'},
             "lib_ui/src/ui/context.hpp:1: #include \"model.hpp\": lib_ui may not include lib_low/model"),
            ("a third-party header outside its places",
             {"lib_app/src/panels/panels.hpp": '#include <gui.h>\n'},
             "lib_app/src/panels/panels.hpp:1: #include <gui.h>: <gui.h> may be included only in "
             "lib_ui lib_app/widgets"),
            ("library code includes a test fixture",
             {"lib_app/src/doc/session.hpp": '#include "fixture.hpp"\n'},
             "lib_app/src/doc/session.hpp:1: #include \"fixture.hpp\": lib_app/doc may not include lib_low tests"),
            ("a file in no module",
             {"lib_app/src/stray/thing.hpp": ""},
             "lib_app/src/stray/thing.hpp: belongs to no module of lib_app in LAYERS.txt"),
            ("an include that names no file",
             {"lib_app/src/doc/session.hpp": '#include "doc/missing.hpp"\n'},
             "lib_app/src/doc/session.hpp:1: #include \"doc/missing.hpp\": no such project file"),
        ]
        for name, changes, expected in rows:
            with self.subTest(name):
                self.assertEqual(self.problems(changes), [expected])

    def test_sources_outside_their_module_namespace(self):
        rows = [
            ("a module left in the shell's namespace",
             {"lib_app/src/doc/session.hpp": "#pragma once\nnamespace lib::app {\nstruct Session {};\n}\n"},
             "lib_app/src/doc/session.hpp:2: namespace lib::app: a lib_app/doc source puts its code in lib::app::doc"),
            ("a source in another module's namespace",
             {"lib_app/src/panels/panels.cpp": "namespace lib::app::canvas {\nvoid draw() {}\n}\n"},
             "lib_app/src/panels/panels.cpp:1: namespace lib::app::canvas: a lib_app/panels source puts its code in "
             "lib::app::panels"),
            ("a nested folder in its parent's namespace",
             {"lib_app/src/doc/events/frame.hpp": "namespace lib::app::doc {\nint frame();\n}\n"},
             "lib_app/src/doc/events/frame.hpp:1: namespace lib::app::doc: a lib_app/doc source puts its code in "
             "lib::app::doc::events"),
            ("a definition added to another library's namespace",
             {"lib_app/src/canvas/canvas.cpp": "namespace lib::ui {\nclass Context;\nint adapter(Context&) { return 0; }\n}\n"},
             "lib_app/src/canvas/canvas.cpp:1: namespace lib::ui: a lib_app/canvas source puts its code in lib::app::canvas"),
            ("a specialisation not in the allowance list",
             {"lib_app/src/prefs/prefs.cpp": "namespace std {\ntemplate <> struct hash<Key> {};\n}\n"},
             "lib_app/src/prefs/prefs.cpp:1: namespace std: a lib_app/prefs source puts its code in lib::app::prefs"),
        ]
        for name, changes, expected in rows:
            with self.subTest(name):
                self.assertEqual(self.problems(changes), [expected])

    def test_sources_in_their_module_namespace(self):
        rows = [
            ("the shell's module in the library's namespace",
             {"lib_app/src/app/app.cpp": "namespace lib::app {\nint run() { return 0; }\n}\n"}),
            ("a module with helper namespaces inside its own",
             {"lib_app/src/doc/session.cpp": "namespace {\nint helper() { return 1; }\n}\n"
                                             "namespace lib::app::doc {\nnamespace detail { int x = 0; }\n}\n"
                                             "namespace lib::app::doc::json {\nint y = 0;\n}\n"}),
            ("a nested folder in the nested namespace",
             {"lib_app/src/doc/events/frame.hpp": "namespace lib::app::doc::events {\nint frame();\n}\n"}),
            ("forward declarations of other namespaces' types",
             {"lib_app/src/canvas/canvas.hpp": "namespace lib::ui {\nclass Context;\nstruct Response;\n}\n"
                                               "namespace lib::low {\ntemplate <typename Tag>\nstruct Id;\n"
                                               "using LayerId = Id<struct LayerTag>;\n"
                                               "enum class Kind : std::uint8_t;\n}\n"
                                               "namespace lib::app::prefs {\nstruct Prefs;\n}\n"
                                               "namespace lib::app::canvas {\nvoid draw(lib::ui::Context&);\n}\n"}),
            ("namespaces written in comments and texts",
             {"lib_app/src/doc/session.cpp": "// namespace lib::app {\n/* namespace x { */\n"
                                             "namespace lib::app::doc {\nconst char* t = \"namespace y {\";\n}\n"}),
        ]
        for name, changes in rows:
            with self.subTest(name):
                self.assertEqual(self.problems(changes), [])

    def test_an_allowed_file_may_open_the_namespace_it_names(self):
        changes = {"lib_app/src/prefs/prefs.cpp": "namespace std {\ntemplate <> struct hash<Key> {};\n}\n"}
        self.assertEqual(self.problems(changes, {"lib_app/src/prefs/prefs.cpp": ("std", "a hash for the key")}), [])
        self.assertEqual(self.problems(changes, {"lib_app/src/prefs/prefs.cpp": ("fmt", "a formatter")}),
                         ["lib_app/src/prefs/prefs.cpp:1: namespace std: a lib_app/prefs source puts its code in "
                          "lib::app::prefs"])

    def test_a_cycle_within_a_level(self):
        problems = self.problems({"lib_app/src/prefs/prefs.hpp": '#include "doc/session.hpp"\n'})
        self.assertEqual(problems, ["lib_app: modules include each other in a cycle: doc -> prefs -> doc"])


def copy_project(root):
    """The project's table and library folders, copied into `root`."""
    shutil.copy(os.path.join(ROOT, "LAYERS.txt"), root)
    for entry in os.listdir(ROOT):
        source = os.path.join(ROOT, entry)
        if os.path.isdir(source) and os.path.isfile(os.path.join(source, "CMakeLists.txt")):
            shutil.copytree(source, os.path.join(root, entry))


class Project(unittest.TestCase):
    def test_the_project_passes(self):
        self.assertEqual(check_layers.check(ROOT), [])

    def test_a_wrong_include_fails_the_script(self):
        with tempfile.TemporaryDirectory() as root:
            copy_project(root)
            session = os.path.join(root, "kinu_app", "src", "doc", "session.cpp")
            with open(session, "a") as f:
                f.write('#include "app/app.hpp"\n')
            run = subprocess.run([sys.executable, os.path.join(HERE, "check_layers.py"), root],
                                 capture_output=True, text=True)
            self.assertEqual(run.returncode, 1)
            self.assertRegex(run.stdout, r'kinu_app/src/doc/session\.cpp:\d+: #include "app/app\.hpp": '
                                         r'kinu_app/doc may not include kinu_app/app, a higher level')


    def test_a_module_in_the_wrong_namespace_fails_the_script(self):
        with tempfile.TemporaryDirectory() as root:
            copy_project(root)
            kind = os.path.join(root, "kinu_app", "src", "tools", "tool_kind.cpp")
            with open(kind, encoding="utf-8") as f:
                text = f.read()
            self.assertIn("namespace kinu::app::tools {", text)
            with open(kind, "w", encoding="utf-8") as f:
                f.write(text.replace("namespace kinu::app::tools {", "namespace kinu::app {"))
            run = subprocess.run([sys.executable, os.path.join(HERE, "check_layers.py"), root],
                                 capture_output=True, text=True)
            self.assertEqual(run.returncode, 1)
            self.assertRegex(run.stdout, r'^kinu_app/src/tools/tool_kind\.cpp:\d+: namespace kinu::app: '
                                         r'a kinu_app/tools source puts its code in kinu::app::tools\n$')

    def test_the_classic_kit_stays_on_the_shared_level_without_the_toolkit_library(self):
        # classic is a module of the shared level: it reaches the toolkit's library only through
        # the widget glue and kinu_ui, and includes no feature or the shell.
        with tempfile.TemporaryDirectory() as root:
            copy_project(root)
            look = os.path.join(root, "kinu_app", "src", "classic", "look.cpp")
            with open(look, "a") as f:
                f.write('#include <imgui.h>\n#include "app/app.hpp"\n')
            problems = check_layers.check(root)
            self.assertEqual(len(problems), 2, problems)
            self.assertRegex(problems[0], r'classic/look\.cpp:\d+: #include <imgui\.h>: <imgui\.h> may be included '
                                          r'only in kinu_ui kinu_app/widgets')
            self.assertRegex(problems[1], r'kinu_app/classic may not include kinu_app/app, a higher level')

if __name__ == "__main__":
    unittest.main()
