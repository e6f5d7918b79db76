#!/usr/bin/env python3
"""Checks three tables of docs/engine.md against the code, so the document
stays the one description of them:

  Layers                which folder of engine/ includes which; and that
                        engine/ includes nothing of sdk/ or app/, sdk/
                        nothing of app/.
  Process-wide state    every static reached without a handle has a row;
                        the rows are the states' list (engine::ProcessState).
  Threads               every place that starts a thread has a row.

  tools/check_engine_tables.py                        # layers and threads
  tools/check_engine_tables.py --states PROGRAM --libraries LIB...

--states names the program that prints the states' list
(tests/tables/list_process_states.cpp); --libraries the static libraries
whose statics nm lists (ct_engine, ct_sdk, ct_app, built with debug lines).
The test command runs it with both (ctest -R EngineTables). Every mismatch
is one line naming the file and line to mend; the exit status is 1 if any.
"""
import argparse
import fnmatch
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DOC = "docs/engine.md"
CODE = ("engine", "sdk", "app")

# The list of the states is itself a static, the one that needs no row.
STATICS_LIST = "engine/base/process_state.cpp"


# ---------------------------------------------------------------- reading

def read_doc(root):
    """docs/engine.md as its "## " sections: name -> [(line number, text)]."""
    sections, current = {}, None
    with open(os.path.join(root, DOC), encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line.startswith("## "):
                current = sections.setdefault(line[3:].strip(), [])
            elif current is not None:
                current.append((number, line))
    return sections


def table_rows(section):
    """The rows of every table in a section: (line number, [cells]), header
    and separator rows left out."""
    rows, header_next = [], True
    for number, line in section:
        if not line.startswith("|"):
            header_next = True
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if header_next:  # the header row; the separator row follows it
            header_next = False
            continue
        if all(re.fullmatch(r"-+", c) for c in cells):
            continue
        rows.append((number, cells))
    return rows


def ticked(text):
    """The `quoted` names in a cell."""
    return re.findall(r"`([^`]+)`", text)


def ticked_files(text):
    """The `quoted` names in a cell that are paths of our code (globs allowed)."""
    return [t for t in ticked(text) if t.split("/")[0] in CODE and "/" in t]


def source_files(root, folders=CODE):
    """Every production source file, as a path from the root."""
    for folder in folders:
        for base, dirs, files in os.walk(os.path.join(root, folder)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith((".h", ".cpp")):
                    yield os.path.relpath(os.path.join(base, name), root)


def code_lines(root, path):
    """The file's lines with comments blanked (the line numbers kept)."""
    with open(os.path.join(root, path), encoding="utf-8") as f:
        text = f.read()
    text = re.sub(r"/\*.*?\*/", lambda m: re.sub(r"[^\n]", " ", m.group()), text, flags=re.S)
    return [re.sub(r"//.*", "", line) for line in text.split("\n")]


def names(path, patterns):
    return any(fnmatch.fnmatch(path, p) for p in patterns)


# ---------------------------------------------------------------- layers

def check_layers(root, sections):
    """Each folder of engine/ includes only the folders its row lists, and
    every row lists only folders of rows above it, so the folders stack with
    no cycle. engine/ includes nothing of sdk/ or app/, sdk/ nothing of app/."""
    problems = []
    where = f"{DOC} (## Layers)"
    rows = table_rows(sections.get("Layers", []))
    listed, line_of, order = {}, {}, []
    for number, cells in rows:
        if len(cells) < 3 or not ticked(cells[0]):
            problems.append(f"{DOC}:{number}: a row of the layers table is `folder` | holds | includes")
            continue
        layer = ticked(cells[0])[0]
        listed[layer] = set(ticked(cells[2]))
        line_of[layer] = number
        for below in listed[layer]:
            if below not in order:
                problems.append(f"{DOC}:{number}: the row of {layer} lists {below}, which is not a row above it: "
                                "a layer includes only layers below it (rows are in order, lowest first), "
                                "so the folders cannot include each other in a circle")
        order.append(layer)

    folders = sorted(d for d in os.listdir(os.path.join(root, "engine"))
                     if os.path.isdir(os.path.join(root, "engine", d)))
    for folder in folders:
        if folder not in listed:
            problems.append(f"engine/{folder}/: a folder of the engine with no row in {where}")
    for layer in listed:
        if layer not in folders:
            problems.append(f"{DOC}:{line_of[layer]}: the row of {layer} names no folder of engine/")

    used = {layer: set() for layer in listed}
    include = re.compile(r'^\s*#\s*include\s*"((engine|sdk|app)/(?:([^/"]+)/)?[^"]*)"')
    for path in source_files(root):
        top, folder = path.split("/")[0], path.split("/")[1]
        for number, line in enumerate(code_lines(root, path), 1):
            m = include.match(line)
            if not m:
                continue
            target_top, target = m.group(2), m.group(3)
            if CODE.index(target_top) > CODE.index(top):
                problems.append(f"{path}:{number}: includes {m.group(1)}: {top}/ is below {target_top}/ "
                                "(app -> sdk -> engine) and includes nothing of it")
            elif top == "engine" and target_top == "engine" and target != folder:
                if folder not in listed:
                    continue  # told above: the folder has no row
                if target in listed[folder]:
                    used[folder].add(target)
                else:
                    problems.append(f"{path}:{number}: includes {m.group(1)}, but {where} does not list {target} "
                                    f"among what {folder} includes: include something below instead, or move "
                                    f"the code, or (when {target} is below {folder}) add it to the row")
    for layer, below in listed.items():
        for unused in sorted(below - used[layer]):
            problems.append(f"{DOC}:{line_of[layer]}: the row of {layer} lists {unused}, but no file of "
                            f"engine/{layer}/ includes it: take it off the row")
    return problems


# ---------------------------------------------------------------- threads

# What starts a thread: the standard library's and SDL's calls, and the
# libraries' calls that start threads of their own.
THREAD_STARTS = re.compile(
    r"\bstd::j?thread\s*[({]|\bstd::j?thread\s+\w+\s*[({]|\bnew\s+std::j?thread\b|\bstd::async\s*\("
    r"|\bpthread_create\s*\(|\bSDL_CreateThread\w*\s*\(|\bSDL_OpenAudio(Device)?\s*\(|\bSDL_CreateRenderer\s*\("
    r"|\bcurl_(multi|easy)_perform\s*\(")


def check_threads(root, sections):
    """Each file that starts a thread is named by a row of the threads table."""
    problems = []
    rows = table_rows(sections.get("Threads", []))
    named = [f for _, cells in rows for cell in cells for f in ticked_files(cell)]
    for number, cells in rows:
        for pattern in (f for cell in cells for f in ticked_files(cell)):
            if not any(fnmatch.fnmatch(p, pattern) for p in source_files(root)):
                problems.append(f"{DOC}:{number}: the threads table names {pattern}, which is no file of ours")
    for path in source_files(root):
        for number, line in enumerate(code_lines(root, path), 1):
            m = THREAD_STARTS.search(line)
            if m and not names(path, named):
                problems.append(f"{path}:{number}: starts a thread ({m.group().strip()}), but no row of "
                                f"{DOC} (## Threads) names {path}: add one (what it reads, how it hands "
                                "back, when it ends)")
    return problems


# ---------------------------------------------------------------- states

def state_rows(sections):
    """The process-wide states' rows: (line number, name, file patterns).
    The name is the state column up to its first colon."""
    rows = []
    for number, cells in table_rows(sections.get("Process-wide state", [])):
        if len(cells) < 3 or not re.fullmatch(r"\d+", cells[0]):
            continue
        rows.append((number, cells[1].split(":")[0].strip(), ticked_files(cells[2])))
    return rows


def check_state_list(root, rows, listing):
    """The states' list (NAME<TAB>FILE<TAB>... lines) and the rows agree: one
    row for each state, named as it is registered, naming the file that
    registers it."""
    problems = []
    registered = {}
    for line in listing.splitlines():
        name, file, _ = line.split("\t")
        registered.setdefault(name, []).append(os.path.relpath(file, root))
    row_of = {}
    for number, name, files in rows:
        if name in row_of:
            problems.append(f"{DOC}:{number}: a second row of the state \"{name}\" (the first is line {row_of[name]})")
        row_of[name] = number
        if name not in registered:
            problems.append(f"{DOC}:{number}: the state \"{name}\" is in no engine::ProcessState: register it "
                            "beside the state, under the name its row begins with (up to a colon)")
            continue
        for file in registered[name]:
            if not names(file, files):
                problems.append(f"{file}: registers the state \"{name}\", but its row ({DOC}:{number}) "
                                f"does not name {file} where the state lives")
    for name, files in sorted(registered.items()):
        if len(files) > 1:
            problems.append(f"{files[1]}: registers the state \"{name}\" a second time (also {files[0]})")
        if name not in row_of:
            problems.append(f"{files[0]}: registers the state \"{name}\", which no row of {DOC} "
                            "(## Process-wide state) begins with: add its row (or mend the name)")
    return problems


# nm's kinds of symbol that are data: in .bss, .data, unique or weak objects.
DATA_KINDS = set("bBdDuVv")
# A template parameter object (a text given as a template argument) is
# const by the language's rule.
NOT_STATE = re.compile(r"^(guard variable|typeinfo|vtable|VTT|construction vtable|template parameter object|DW\.ref|\.L|__)")
CONSTANT_LINE = re.compile(r"^\s*(static\s+|inline\s+|thread_local\s+)*(const|constexpr)\b")
CONSTANT_NAME = re.compile(r"(^|::)k[A-Z]\w*$")


def statics_of(root, nm_output):
    """The statics with state in our files, from `nm -C -l` output:
    (file, line, symbol). Constants are not state: declared const or
    constexpr on their line, or named as constants are (kName; a macro's
    line shows neither). Nor are the compiler's and the standard library's."""
    found = []
    for line in nm_output.splitlines():
        m = re.match(r"^[0-9a-f]*\s+([A-Za-z])\s+(.*?)(?:\t(\S+):(\d+))?$", line)
        if not m or m.group(1) not in DATA_KINDS or NOT_STATE.match(m.group(2)):
            continue
        symbol, file = m.group(2), m.group(3)
        if CONSTANT_NAME.search(symbol):
            continue
        if file is None:  # nowhere to read it: told, unless the library's
            if not symbol.startswith("std::"):
                found.append(("?", 0, symbol))
            continue
        path = os.path.relpath(file, root)
        if path.split("/")[0] not in CODE:
            continue
        lines = code_lines(root, path)
        number = int(m.group(4))
        if 0 < number <= len(lines) and CONSTANT_LINE.match(lines[number - 1]):
            continue
        found.append((path, number, symbol))
    return sorted(set(found))


def check_statics(root, rows, statics):
    """Every file that holds a static with state is named by a row."""
    problems = []
    named = [f for _, _, files in rows for f in files]
    for path, number, symbol in statics:
        if path == STATICS_LIST or names(path, named):
            continue
        if path == "?":
            problems.append(f"{symbol} is a static nm cannot place in a source file: build the libraries "
                            "with debug lines (-g), as RelWithDebInfo and Debug do")
            continue
        problems.append(f"{path}:{number}: {symbol} is state one per process, but no row of {DOC} "
                        f"(## Process-wide state) names {path}: add a row (how it is brought up, how it ends), "
                        "and register it beside the state (engine::ProcessState)")
    return problems


def check_rows_name_files(root, rows):
    problems = []
    files = list(source_files(root))
    for number, name, patterns in rows:
        for pattern in patterns:
            if not any(fnmatch.fnmatch(p, pattern) for p in files):
                problems.append(f"{DOC}:{number}: the row of \"{name}\" names {pattern}, which is no file of ours")
    return problems


# ---------------------------------------------------------------- main

def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=ROOT)
    parser.add_argument("--states", help="the program that prints the states' list")
    parser.add_argument("--libraries", nargs="*", default=[], help="static libraries for nm")
    args = parser.parse_args()

    sections = read_doc(args.root)
    problems = check_layers(args.root, sections) + check_threads(args.root, sections)
    rows = state_rows(sections)
    problems += check_rows_name_files(args.root, rows)
    if args.states:
        listing = subprocess.run([args.states], check=True, capture_output=True, text=True).stdout
        problems += check_state_list(args.root, rows, listing)
    if args.libraries:
        nm = subprocess.run(["nm", "-C", "-l", "--defined-only", *args.libraries],
                            check=True, capture_output=True, text=True).stdout
        statics = statics_of(args.root, nm)
        if not statics:  # the code has dozens: reading nm's output went wrong
            problems.append("nm listed no statics of ours at all in " + " ".join(args.libraries))
        problems += check_statics(args.root, rows, statics)

    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} mismatch(es) between {DOC} and the code; the rules are in {DOC}, "
              "each beside its table", file=sys.stderr)
        return 1
    print(f"{DOC}: layers, process-wide states and threads match the code")
    return 0


if __name__ == "__main__":
    sys.exit(main())
