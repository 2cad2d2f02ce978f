#!/usr/bin/env bash
# Compiles the C++ sources of the project each on its own, as the default configuration builds
# them (no unity units, no precompiled headers: a plain `cmake -S . -B build`), syntax only: a
# source that uses what only a neighbour in its unit or the precompiled standard headers bring in
# fails here, while the trees of build.sh still build.
#
# Every source compiled so costs about 3,900 processor-seconds (48 minutes on two cores of a busy
# machine, and 31.5 with the standard headers precompiled, which hide a missing standard include),
# more than CI's whole budget of 30 minutes on two cores, so
# scripts/alone.sums keeps a digest of each source that has compiled on its own: of its compile
# command, of the texts of the source and every header of ours it includes (through every
# #include line, whatever the conditions around it) and of the compiler's version. A source whose
# digest is there compiles on its own as it did then; only the others are compiled, and when all
# of them pass the file is written anew (commit it with the change: a source left out of it is
# compiled again by every run of CI until it is in).
#
# Before that, checks that no file tests a macro of the C library or the standard library
# (`__GLIBC__`, `_POSIX_*`, `__cpp_lib_*`, …) before it includes a system header: tested too
# early, the macro is set only where a neighbour's or a precompiled header came first, and the
# program differs with the settings.
#
# usage: check_alone.sh [--all] [DIR]   (--all: every source, whatever alone.sums holds; DIR: the
# tree it configures, default build/alone; KINU_JOBS compiles at once, default the processor count)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
all=0
if [ "${1:-}" = "--all" ]; then all=1; shift; fi
dir=${1:-$root/build/alone}

# The defaults of CMakeLists.txt and cmake/kinu.cmake, which are the settings of a plain cmake.
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKINU_UNITY=0 -DKINU_UNITY_TESTS=0 \
  -DKINU_PCH=OFF -DKINU_WERROR=ON >/dev/null

python3 - "$root" "$dir" "${KINU_JOBS:-$(nproc)}" "$all" <<'EOF'
import concurrent.futures, hashlib, json, os, re, shlex, subprocess, sys

root, tree, jobs, every = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4] == "1"
sums_path = os.path.join(root, "scripts", "alone.sums")

# The macros only a system header defines, by family: the C library's and the standard library's
# names. The compiler's own (`__linux__`, `__SSE2__`, `__SANITIZE_ADDRESS__`, `_WIN32`) and ours
# need no header.
LIBRARY_MACRO = re.compile(
    r"\b(__GLIBC\w*|__GNU_LIBRARY__|__USE_\w+|_POSIX\w*|_XOPEN\w*|_BSD_SOURCE|_DEFAULT_SOURCE|"
    r"__BIONIC__|_LIBCPP\w*|_GLIBCXX\w*|__GLIBCXX__|__cpp_lib_\w+|MADV_\w+|M_ARENA\w*|M_MMAP\w*)\b")
CONDITION = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif)\b(.*)")
SYSTEM_INCLUDE = re.compile(r"^\s*#\s*include\s*<")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
listed = subprocess.run(["git", "-C", root, "ls-files", "*.cpp", "*.hpp", "*.h", "*.cc"],
                        capture_output=True, text=True)
if listed.returncode == 0:
    files = listed.stdout.split()
else:  # not a checkout: every source outside the build trees
    files = [os.path.relpath(os.path.join(top, name), root)
             for top, dirs, names in os.walk(root) if not top.startswith(os.path.join(root, "build"))
             for name in names if name.endswith((".cpp", ".hpp", ".h", ".cc"))]
early = []
for name in files:
    seen_system_header = False
    with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            if SYSTEM_INCLUDE.match(line):
                seen_system_header = True
                continue
            condition = CONDITION.match(line)
            if condition and not seen_system_header:
                macro = LIBRARY_MACRO.search(condition.group(2))
                if macro:
                    early.append(f"{name}:{number}: tests {macro.group(1)} before any system header")
for line in early:
    print(line)

# Every source of the tree (the generated ones, the logo's bytes, include nothing), with the
# compile command that checks it.
entries = []
for entry in json.load(open(os.path.join(tree, "compile_commands.json"))):
    if not entry["file"].startswith(root + "/") or entry["file"].startswith(tree + "/"):
        continue
    argv = shlex.split(entry["command"])
    out = []
    i = 0
    while i < len(argv):
        if argv[i] == "-o":
            i += 2
            continue
        if argv[i] != "-c":
            out.append(argv[i])
        i += 1
    entries.append((entry["file"], entry["directory"], out + ["-fsyntax-only"]))

compiler = subprocess.run([entries[0][2][0], "-v"], capture_output=True, text=True).stderr
compiler = [line for line in compiler.splitlines() if " version " in line][-1:]

texts = {}
def text(path):
    if path not in texts:
        with open(path, "rb") as f:
            texts[path] = f.read()
    return texts[path]

def closure(source, include_dirs):
    """The source and every file of ours it includes, through every #include line."""
    found, todo = set(), [source]
    while todo:
        path = todo.pop()
        if path in found:
            continue
        found.add(path)
        for line in text(path).decode("utf-8", "replace").splitlines():
            match = INCLUDE.match(line)
            if not match:
                continue
            places = ([os.path.dirname(path)] if match.group(1) == '"' else []) + include_dirs
            for place in places:
                candidate = os.path.normpath(os.path.join(place, match.group(2)))
                if os.path.isfile(candidate):
                    todo.append(candidate)
                    break
    return sorted(found)

def digest(source, directory, argv):
    include_dirs = []
    for i, arg in enumerate(argv):
        place = arg[2:] if arg.startswith("-I") and len(arg) > 2 else (
            argv[i + 1] if arg in ("-I", "-isystem") and i + 1 < len(argv) else None)
        if place:
            place = os.path.normpath(os.path.join(directory, place))
            if place.startswith(root + "/"):
                include_dirs.append(place)
    h = hashlib.sha256()
    # The command without the places of this checkout and its tree, which differ from machine to
    # machine.
    for arg in argv:
        h.update(arg.replace(tree, "@TREE@").replace(root, "@ROOT@").encode() + b"\0")
    for line in compiler:
        h.update(line.encode() + b"\0")
    for path in closure(source, include_dirs):
        h.update(os.path.relpath(path, root).encode() + b"\0")
        h.update(hashlib.sha256(text(path)).digest())
    return h.hexdigest()

# A source compiled by two targets with two commands has a digest for each.
known = set()
if os.path.isfile(sums_path):
    for line in open(sums_path):
        if line.strip() and not line.startswith("#"):
            known.add(line.split()[0])
current = [(digest(f, d, a), os.path.relpath(f, root)) for f, d, a in entries]
todo = [e for e, (value, _) in zip(entries, current) if every or value not in known]

def check(entry):
    source, directory, argv = entry
    done = subprocess.run(argv, cwd=directory, capture_output=True, text=True)
    return source, done.returncode, done.stderr

failed = 0
with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
    for name, status, errors in pool.map(check, todo):
        if status != 0 or errors.strip():
            failed += 1
            print(f"check_alone: {os.path.relpath(name, root)} does not compile on its own")
            print(errors, end="")
print(f"check_alone: {len(todo)} of {len(entries)} sources compiled on their own "
      f"({len(entries) - len(todo)} as scripts/alone.sums records), {failed} failed; "
      f"{len(early)} macro tests before a system header")
if failed or early:
    sys.exit(1)
written = ("# Written by scripts/check_alone.sh: the sources that compiled on their own, each with\n"
           "# the digest of its command, its compiler and the texts it includes.\n" +
           "".join(f"{value}  {name}\n" for value, name in sorted(set(current), key=lambda c: (c[1], c[0]))))
before = open(sums_path).read() if os.path.isfile(sums_path) else ""
if written != before:
    with open(sums_path + ".tmp", "w") as f:
        f.write(written)
    os.replace(sums_path + ".tmp", sums_path)
    print("check_alone: scripts/alone.sums written anew; commit it with the change")
EOF
