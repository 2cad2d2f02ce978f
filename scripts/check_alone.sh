#!/usr/bin/env bash
# Compiles every C++ source of the project on its own, as the default configuration builds it
# (no unity units, no precompiled headers: a plain `cmake -S . -B build`), syntax only: a source
# that uses what only a neighbour in its unit or the precompiled standard headers bring in fails
# here, while the trees of build.sh still build. Before that, checks that no file tests a macro of
# the C library or the standard library (`__GLIBC__`, `_POSIX_*`, `__cpp_lib_*`, …) before it
# includes a header of its own that can define it: tested too early, the macro is set only where
# a neighbour's or a precompiled header came first, and the program differs with the settings.
# usage: check_alone.sh [DIR]   (the tree it configures, default build/alone; KINU_JOBS compiles
# at once, default the processor count)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build/alone}

# The defaults of CMakeLists.txt and cmake/kinu.cmake, which are the settings of a plain cmake.
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKINU_UNITY=0 -DKINU_UNITY_TESTS=0 \
  -DKINU_PCH=OFF -DKINU_WERROR=ON >/dev/null

python3 - "$root" "$dir/compile_commands.json" "${KINU_JOBS:-$(nproc)}" <<'EOF'
import concurrent.futures, json, os, re, shlex, subprocess, sys

root, commands, jobs = sys.argv[1], sys.argv[2], int(sys.argv[3])

# The macros only a system header defines, by family: the C library's and the standard library's
# names. The compiler's own (`__linux__`, `__SSE2__`, `__SANITIZE_ADDRESS__`, `_WIN32`) and ours
# need no header.
LIBRARY_MACRO = re.compile(
    r"\b(__GLIBC\w*|__GNU_LIBRARY__|__USE_\w+|_POSIX\w*|_XOPEN\w*|_BSD_SOURCE|_DEFAULT_SOURCE|"
    r"__BIONIC__|_LIBCPP\w*|_GLIBCXX\w*|__GLIBCXX__|__cpp_lib_\w+|MADV_\w+|M_ARENA\w*|M_MMAP\w*)\b")
CONDITION = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif)\b(.*)")
SYSTEM_INCLUDE = re.compile(r"^\s*#\s*include\s*<")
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

# Every source of the tree, on its own; the generated ones (the logo's bytes) hold no include.
entries = [e for e in json.load(open(commands)) if e["file"].startswith(root + "/")]

def check(entry):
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
    done = subprocess.run(out + ["-fsyntax-only"], cwd=entry["directory"], capture_output=True,
                          text=True)
    return entry["file"], done.returncode, done.stderr

failed = 0
with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
    for name, status, errors in pool.map(check, entries):
        if status != 0 or errors.strip():
            failed += 1
            print(f"check_alone: {os.path.relpath(name, root)} does not compile on its own")
            print(errors, end="")
print(f"check_alone: {len(entries)} sources compiled on their own, {failed} failed; "
      f"{len(early)} macro tests before a system header")
sys.exit(1 if failed or early else 0)
EOF
