"""tools/check_engine_tables.py catches each kind of mismatch, in a small tree
of the test's own: a clean tree passes, and each fault is told with its file
and line."""
import importlib.util
import os
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
MODULE = os.path.join(HERE, "..", "..", "tools", "check_engine_tables.py")

spec = importlib.util.spec_from_file_location("check_engine_tables", MODULE)
tables = importlib.util.module_from_spec(spec)
spec.loader.exec_module(tables)

DOC = """# The engine

## Threads

| thread | started by |
| --- | --- |
| the worker (`engine/core/worker.cpp`) | `Start` |

## Layers

| layer | holds | includes |
| --- | --- | --- |
| `base` | logs | nothing of the engine |
| `core` | the world | `base` |

## Process-wide state

| # | state | where |
| --- | --- | --- |
| 1 | counter: how many | `engine/core/counter.cpp` |
"""

FILES = {
    "engine/base/log.h": "#pragma once\n",
    "engine/core/world.cpp": '#include "engine/base/log.h"\n',
    "engine/core/worker.cpp": "void Start() { std::thread([] {}).detach(); }\n",
    "engine/core/counter.cpp": "int g_count = 0;\nconst int kLimit = 3;\n",
    "sdk/ads/ads.cpp": '#include "engine/core/world.h"\n',
    "app/main.cpp": '#include "sdk/ads/ads.h"\n',
}


class Tree:
    """A root with docs/engine.md and FILES, each changed as a case says."""

    def __init__(self, doc=DOC, files=None):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        self.write("docs/engine.md", doc)
        for path, text in {**FILES, **(files or {})}.items():
            self.write(path, text)

    def write(self, path, text):
        os.makedirs(os.path.dirname(os.path.join(self.root, path)), exist_ok=True)
        with open(os.path.join(self.root, path), "w", encoding="utf-8") as f:
            f.write(text)

    def problems(self):
        sections = tables.read_doc(self.root)
        return tables.check_layers(self.root, sections) + tables.check_threads(self.root, sections)

    def state_problems(self, listing, nm_output):
        rows = tables.state_rows(tables.read_doc(self.root))
        statics = tables.statics_of(self.root, nm_output)
        return (tables.check_state_list(self.root, rows, listing) +
                tables.check_statics(self.root, rows, statics))

    def close(self):
        self.dir.cleanup()


class IncludesAndThreads(unittest.TestCase):
    def test_a_tree_that_matches_its_tables_passes(self):
        tree = Tree()
        self.addCleanup(tree.close)
        self.assertEqual(tree.problems(), [])

    def test_each_fault_is_told_with_its_place(self):
        cases = [
            ("an include back up", {"engine/base/log.h": '#pragma once\n#include "engine/core/world.h"\n'}, None,
             "engine/base/log.h:2: includes engine/core/world.h, but docs/engine.md (## Layers) does not list core"),
            ("a listed back edge (a cycle)", None, DOC.replace("| logs | nothing of the engine |", "| logs | `core` |"),
             "the row of base lists core, which is not a row above it"),
            ("a stale row", {"engine/core/world.cpp": "int x;\n"}, None,
             "the row of core lists base, but no file of engine/core/ includes it"),
            ("a folder with no row", {"engine/net/web.cpp": "int y;\n"}, None,
             "engine/net/: a folder of the engine with no row"),
            ("the engine including the SDKs", {"engine/core/world.cpp": '#include "engine/base/log.h"\n#include "sdk/ads/ads.h"\n'},
             None, "engine/core/world.cpp:2: includes sdk/ads/ads.h: engine/ is below sdk/"),
            ("the SDKs including the app", {"sdk/ads/ads.cpp": '#include "app/main.h"\n'}, None,
             "sdk/ads/ads.cpp:1: includes app/main.h: sdk/ is below app/"),
            ("a thread with no row", {"engine/core/world.cpp": '#include "engine/base/log.h"\nstd::jthread t([] {});\n'},
             None, "engine/core/world.cpp:2: starts a thread (std::jthread t(), but no row"),
            ("a library's thread with no row", {"engine/core/world.cpp": '#include "engine/base/log.h"\nSDL_OpenAudioDevice(0);\n'},
             None, "engine/core/world.cpp:2: starts a thread (SDL_OpenAudioDevice()"),
            ("a row naming no file", None, DOC.replace("engine/core/worker.cpp", "engine/core/gone.cpp"),
             "the threads table names engine/core/gone.cpp, which is no file of ours"),
        ]
        for name, files, doc, expected in cases:
            with self.subTest(name):
                tree = Tree(doc or DOC, files)
                self.addCleanup(tree.close)
                problems = tree.problems()
                self.assertTrue(any(expected in p for p in problems), f"{expected!r} not in {problems}")

    def test_commented_includes_and_threads_are_not_code(self):
        tree = Tree(files={"engine/base/log.h": '// #include "engine/core/world.h"\n/* std::thread(f) */\n'})
        self.addCleanup(tree.close)
        self.assertEqual(tree.problems(), [])


class States(unittest.TestCase):
    def nm(self, root, *symbols):
        return "".join(f"0000000000000000 {kind} {name}\t{root}/{place}\n" for kind, name, place in symbols)

    def test_the_list_and_the_statics_match_the_rows(self):
        tree = Tree()
        self.addCleanup(tree.close)
        listing = f"counter\t{tree.root}/engine/core/counter.cpp\treset\n"
        nm = self.nm(tree.root, ("B", "g_count", "engine/core/counter.cpp:1"),
                     ("R", "kLimit", "engine/core/counter.cpp:2"))
        self.assertEqual(tree.state_problems(listing, nm), [])

    def test_each_fault_is_told_with_its_place(self):
        tree = Tree(files={"engine/core/world.cpp": '#include "engine/base/log.h"\nstatic int calls;\n'
                                                     "const std::string kName = \"x\";\nint* kTable = nullptr;\n"})
        self.addCleanup(tree.close)
        root = tree.root
        cases = [
            ("a static in a file no row names", "", self.nm(root, ("b", "calls", "engine/core/world.cpp:2")),
             "engine/core/world.cpp:2: calls is state one per process, but no row"),
            ("a registration no row begins with", f"count\t{root}/engine/core/counter.cpp\treset\n", "",
             "registers the state \"count\", which no row"),
            ("a row with no registration", "", "", "the state \"counter\" is in no engine::ProcessState"),
            ("a registration away from the state", f"counter\t{root}/engine/core/world.cpp\treset\n", "",
             "engine/core/world.cpp: registers the state \"counter\", but its row"),
            ("a state registered twice", f"counter\t{root}/engine/core/counter.cpp\treset\n" * 2, "",
             "registers the state \"counter\" a second time"),
        ]
        for name, listing, nm, expected in cases:
            with self.subTest(name):
                problems = tree.state_problems(listing, nm)
                self.assertTrue(any(expected in p for p in problems), f"{expected!r} not in {problems}")

    def test_constants_and_the_libraries_own_are_not_state(self):
        tree = Tree(files={"engine/core/world.cpp": '#include "engine/base/log.h"\n'
                                                     "  static const std::string name = \"x\";\n"
                                                     "static constexpr int kSize = 3;\n"})
        self.addCleanup(tree.close)
        nm = self.nm(tree.root, ("b", "Name()::name", "engine/core/world.cpp:2"),
                     ("d", "kSize", "engine/core/world.cpp:3"),
                     ("b", "guard variable for Name()::name", "engine/core/world.cpp:2"),
                     ("u", "std::__detail::__table", "usr/include/c++/12/charconv:444"))
        self.assertEqual(tables.statics_of(tree.root, nm), [])


if __name__ == "__main__":
    unittest.main()
