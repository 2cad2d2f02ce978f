#!/usr/bin/env python3
"""Checks every #include of the project against the level table in LAYERS.txt, and that every
source of a library's modules puts its code in the namespace its folder gives (the `namespaces`
lines of LAYERS.txt).

usage: check_layers.py [ROOT]   (ROOT defaults to the checkout holding this script)

Prints one line per forbidden edge or misplaced namespace and exits with 1 when there is any, 0
otherwise.
"""
import fnmatch
import os
import re
import sys

SOURCE_EXTENSIONS = (".cpp", ".hpp", ".h", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')

# Sources that must also open another library's namespace for more than forward declarations,
# each with the reason the language gives: path from the root -> (namespace, reason). A
# specialisation of a std template, or a function found by argument-dependent lookup, has to be
# declared in the namespace of what it extends; nothing else belongs here.
NAMESPACE_ALLOWANCES = {}


class TableError(Exception):
    pass


class Table:
    def __init__(self):
        self.allowed = {}    # library -> list of (library, module or None)
        self.levels = {}     # library -> list of (level name, separate, [modules]), top first
        self.externals = []  # (patterns, places)
        self.namespaces = {} # library -> (base namespace, modules that use the base itself)

    def module_level(self, library, module):
        for index, (_, separate, modules) in enumerate(self.levels.get(library, [])):
            if module in modules:
                return index, separate
        return None


def read_table(path):
    table = Table()
    current = None
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip() if not raw.lstrip().startswith("#") else ""
            if not line:
                continue
            where = f"{path}:{number}"
            word, _, rest = line.partition(" ")
            if word == "library":
                name, colon, deps = rest.partition(":")
                if not colon:
                    raise TableError(f"{where}: a library line needs a colon")
                pairs = []
                for dep in deps.split():
                    lib, _, module = dep.partition("/")
                    pairs.append((lib, module or None))
                table.allowed[name.strip()] = pairs
                current = None
            elif word == "modules":
                current = rest.strip()
                table.levels[current] = []
            elif word == "level":
                if current is None:
                    raise TableError(f"{where}: a level line outside a modules block")
                head, colon, modules = rest.partition(":")
                if not colon:
                    raise TableError(f"{where}: a level line needs a colon")
                head = head.split()
                table.levels[current].append((head[0], "separate" in head[1:], modules.split()))
            elif word == "namespaces":
                head, colon, shells = rest.rpartition(":")
                head = head.split()
                if not colon or len(head) != 2:
                    raise TableError(f"{where}: a namespaces line reads 'namespaces LIBRARY NAMESPACE: MODULE ...'")
                table.namespaces[head[0]] = (head[1], set(shells.split()))
                current = None
            elif word == "external":
                patterns, colon, places = rest.partition(":")
                if not colon:
                    raise TableError(f"{where}: an external line needs a colon")
                table.externals.append((patterns.split(), places.split()))
                current = None
            else:
                raise TableError(f"{where}: unknown line '{word}'")
    return table


class Unit:
    """Where a file lives: its library, its module (None for a library without levels) and
    whether it is a test or benchmark source of that library."""

    def __init__(self, library, module, extra):
        self.library, self.module, self.extra = library, module, extra

    def __str__(self):
        text = self.library
        if self.module:
            text += "/" + self.module
        if self.extra:
            text += " " + self.extra
        return text


def library_roots(root, table):
    """library -> (source folder, tests folder or None)."""
    roots = {}
    for library in table.allowed:
        src = os.path.join(root, library, "src")
        if os.path.isdir(src):
            tests = os.path.join(root, library, "tests")
            roots[library] = (src, tests if os.path.isdir(tests) else None)
        elif os.path.isdir(os.path.join(root, library)):
            roots[library] = (os.path.join(root, library), None)
    return roots


def module_of(table, library, relative):
    """The longest module of the library's levels that holds `relative` (a path under src/
    without its extension), or None."""
    best = None
    for _, _, modules in table.levels.get(library, []):
        for module in modules:
            if holds(module, relative):
                if best is None or len(module) > len(best):
                    best = module
    return best


def classify(table, roots, path):
    for library, (src, tests) in roots.items():
        if tests and is_under(path, tests):
            return Unit(library, None, "tests")
        if is_under(path, src):
            relative = os.path.splitext(os.path.relpath(path, src))[0].replace(os.sep, "/")
            if library not in table.levels:
                return Unit(library, relative, "")  # a library without levels: the file names it
            return Unit(library, module_of(table, library, relative), "")
    return None


def is_under(path, folder):
    path, folder = os.path.abspath(path), os.path.abspath(folder)
    return path == folder or path.startswith(folder.rstrip(os.sep) + os.sep)


def resolve(roots, including, name):
    candidates = [os.path.join(os.path.dirname(including), name)]
    for src, tests in roots.values():
        candidates.append(os.path.join(src, name))
    for src, tests in roots.values():
        if tests:
            candidates.append(os.path.join(tests, name))
    for candidate in candidates:
        if os.path.isfile(candidate):
            return os.path.normpath(candidate)
    return None


def place_matches(place, unit):
    if place == "tests":
        return unit.extra == "tests"
    library, _, module = place.partition("/")
    if library != unit.library:
        return False
    if not module:
        return True
    return unit.extra == "tests" or holds(module, unit.module)


def check_external(table, unit, header):
    for patterns, places in table.externals:
        if any(fnmatch.fnmatch(header, p) for p in patterns):
            if not any(place_matches(place, unit) for place in places):
                return f"<{header}> may be included only in {' '.join(places)}"
            return None
    return None


def may_use(table, library, target):
    if library == target.library:
        return True
    return any(lib == target.library and (module is None or holds(module, target.module))
               for lib, module in table.allowed.get(library, []))


def holds(module, name):
    """Whether the module `module` holds the file or module `name`."""
    return name is not None and (name == module or name.startswith(module + "/") or name.startswith(module + "_"))


def check_edge(table, source, target):
    """None when `source` may include a file of `target`, else the reason."""
    if target.extra == "tests":
        # Test fixtures are for tests of the same library or of one that may use it.
        if source.extra == "tests" and may_use(table, source.library, Unit(target.library, None, "")):
            return None
        return f"{source} may not include {target}"
    if source.library != target.library:
        if may_use(table, source.library, target):
            return None
        return f"{source.library} may not include {target}"
    if source.extra or source.module == target.module or source.library not in table.levels:
        return None
    src_level = table.module_level(source.library, source.module)
    dst_level = table.module_level(source.library, target.module)
    if src_level is None or dst_level is None:
        return None  # reported once per file as belonging to no module
    if dst_level[0] > src_level[0]:
        return None
    if dst_level[0] < src_level[0]:
        return f"{source} may not include {target}, a higher level"
    if src_level[1]:
        return f"{source} may not include {target}: modules of this level never include each other"
    return None


def find_cycles(edges):
    """Cycles among modules of one level: edges is {node: set(nodes)}."""
    cycles, state, stack = [], {}, []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == 1:
                cycles.append(stack[stack.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt)
        stack.pop()
        state[node] = 2

    for node in sorted(edges):
        if node not in state:
            visit(node)
    return cycles


def source_files(root, roots):
    for src, tests in roots.values():
        for folder in (src, tests):
            if not folder:
                continue
            for base, dirs, files in os.walk(folder):
                dirs[:] = sorted(d for d in dirs if not d.startswith(".") and d != "build")
                for name in sorted(files):
                    if name.endswith(SOURCE_EXTENSIONS):
                        yield os.path.join(base, name)


CPP_TOKEN = re.compile(r'''
    (?P<skip>\s+|//[^\n]*|/\*.*?\*/)
  | (?P<raw>R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)")
  | (?P<literal>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])+')
  | (?P<word>[A-Za-z_]\w*(?:\s*::\s*[A-Za-z_]\w*)*)
  | (?P<other>.)
''', re.S | re.X)


SPACES = re.compile(r"\s+")


def code_tokens(text):
    """(token, line) for the code of a C++ source: without comments, literals (kept as one
    token) and preprocessor lines. A qualified name is one token."""
    tokens = []
    lines = text.split("\n")
    kept = []
    continued = False
    for line in lines:
        is_directive = continued or line.lstrip().startswith("#")
        continued = is_directive and line.endswith("\\")
        kept.append("" if is_directive else line)
    code = "\n".join(kept)
    # Lines counted from the last token on, not from the start of the file each time.
    line, counted = 1, 0
    for m in CPP_TOKEN.finditer(code):
        if m.lastgroup == "skip":
            continue
        line += code.count("\n", counted, m.start())
        counted = m.start()
        token = m.group(0)
        if m.lastgroup == "word":
            token = SPACES.sub("", token)
        tokens.append((token, line))
    return tokens


def namespace_blocks(tokens):
    """The named namespaces a file opens at file scope: (name, line, tokens inside the block)."""
    blocks = []
    depth = 0
    i = 0
    while i < len(tokens):
        token = tokens[i][0]
        if token == "{":
            depth += 1
        elif token == "}":
            depth -= 1
        elif (depth == 0 and token in ("namespace", "inline") and i + 2 < len(tokens)):
            at = i + 1 if token == "namespace" else i + 2
            if token == "inline" and tokens[i + 1][0] != "namespace":
                i += 1
                continue
            name = tokens[at][0]
            if name != "{" and at + 1 < len(tokens) and tokens[at + 1][0] == "{":
                end = closing_brace(tokens, at + 1)
                blocks.append((name, tokens[i][1], tokens[at + 2:end]))
                i = end + 1
                continue
        i += 1
    return blocks


def closing_brace(tokens, opening):
    depth = 0
    for j in range(opening, len(tokens)):
        if tokens[j][0] == "{":
            depth += 1
        elif tokens[j][0] == "}":
            depth -= 1
            if depth == 0:
                return j
    return len(tokens)


FORWARD = re.compile(r"^(?:template<.*>)?(?:class|struct|union|enum(?:class|struct)?)\w+(?::[\w:<>,]+)?$")
ALIAS = re.compile(r"^using\w+=.+$")


def only_forward_declarations(tokens):
    """Whether a block names another namespace's entities without defining any: class, enum and
    template declarations, type aliases and nested blocks of the same."""
    statement = []
    i = 0
    while i < len(tokens):
        token = tokens[i][0]
        if token == "namespace" and i + 2 < len(tokens) and tokens[i + 2][0] == "{" and not statement:
            end = closing_brace(tokens, i + 2)
            if not only_forward_declarations(tokens[i + 3:end]):
                return False
            i = end + 1
            continue
        if token in ("{", "}"):
            return False
        if token == ";":
            text = " ".join(t for t, _ in statement)
            packed = re.sub(r"\s+", "", re.sub(r"\b(class|struct|union|enum|template|using)\b", r"\1", text))
            if not (FORWARD.match(packed) or ALIAS.match(packed)):
                return False
            statement = []
        else:
            statement.append(tokens[i])
        i += 1
    return not statement


def check_namespaces(table, unit, shown, folder, text, allowances):
    """Problems with the namespaces a module source opens at file scope: each named one is the
    module's (or one inside it), or names another namespace's entities without defining them,
    or is allowed for the file with a reason."""
    base, shells = table.namespaces[unit.library]
    expected = base if unit.module in shells else base + "::" + folder.replace("/", "::")
    problems = []
    for name, line, body in namespace_blocks(code_tokens(text)):
        if name == expected or name.startswith(expected + "::"):
            continue
        if only_forward_declarations(body):
            continue
        allowed = allowances.get(shown.replace(os.sep, "/"))
        if allowed and allowed[0] == name:
            continue
        problems.append(f"{shown}:{line}: namespace {name}: a {unit} source puts its code in {expected}")
    return problems


def check(root, allowances=None):
    if allowances is None:
        allowances = NAMESPACE_ALLOWANCES
    table = read_table(os.path.join(root, "LAYERS.txt"))
    roots = library_roots(root, table)
    problems = []
    same_level = {}
    for path in source_files(root, roots):
        shown = os.path.relpath(path, root)
        unit = classify(table, roots, path)
        if unit is None:
            continue
        if unit.library in table.levels and not unit.extra and unit.module is None:
            problems.append(f"{shown}: belongs to no module of {unit.library} in LAYERS.txt")
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        if unit.library in table.namespaces and not unit.extra and path.endswith((".hpp", ".cpp")):
            src = roots[unit.library][0]
            folder = os.path.dirname(os.path.relpath(path, src)).replace(os.sep, "/")
            if folder:
                problems.extend(check_namespaces(table, unit, shown, folder, text, allowances))
        for number, line in enumerate(text.split("\n"), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, name = m.groups()
            where = f"{shown}:{number}: #include {kind}{name}{'>' if kind == '<' else kind}"
            if kind == "<":
                reason = check_external(table, unit, name)
                if reason:
                    problems.append(f"{where}: {reason}")
                continue
            target_path = resolve(roots, path, name)
            if target_path is None:
                problems.append(f"{where}: no such project file")
                continue
            target = classify(table, roots, target_path)
            if target is None:
                continue
            reason = check_edge(table, unit, target)
            if reason:
                problems.append(f"{where}: {reason}")
            elif (target.library == unit.library and unit.library in table.levels and
                  not unit.extra and not target.extra and
                  unit.module and target.module and unit.module != target.module):
                same_level.setdefault(unit.library, {}).setdefault(unit.module, set()).add(target.module)
    for library, edges in sorted(same_level.items()):
        for cycle in find_cycles(edges):
            problems.append(f"{library}: modules include each other in a cycle: {' -> '.join(cycle)}")
    return problems


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    try:
        problems = check(root)
    except (TableError, OSError) as error:
        print(f"check_layers: {error}", file=sys.stderr)
        return 2
    for problem in problems:
        print(problem)
    if problems:
        print(f"check_layers: {len(problems)} include(s) or namespace(s) break the rules of LAYERS.txt", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
