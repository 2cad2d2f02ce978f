#!/usr/bin/env python3
"""Tests of check_layers.py: the project passes, and each kind of forbidden include is caught."""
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
    def problems(self, changes):
        files = dict(BASE_FILES)
        files.update(changes)
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, files)
            return check_layers.check(root)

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
