#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every source file of the tree, through
# the compile databases of the builds: the Linux one (build/linux-release) for everything it
# compiles, the MinGW one (build/windows-i686) for the Windows-only files, with clang told the
# target and the cross compiler's C++ headers. Findings in our own headers are reported once.
#
#   bash tools/lint.sh            # every file; exits 1 when anything is found
#   LINT_JOBS=2 bash tools/lint.sh
#   bash tools/lint.sh src/ui     # only files whose path matches (a regular expression)
#
# A finding is silenced only where it is wrong, with NOLINT(check-name) and the reason beside it.
# LINT_CONFIGURED=1 skips the configure step, for a caller that has configured both builds
# itself and builds them meanwhile (tools/test.sh): a second configure would race its build.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${LINT_JOBS:-$(nproc)}
only=${1:-}

bash tools/deps.sh
command -v run-clang-tidy >/dev/null || { echo "lint: run-clang-tidy not found" >&2; exit 2; }
# Configuring writes the compile databases (and the generated headers); nothing is built.
if [ "${LINT_CONFIGURED:-0}" != 1 ]; then
  cmake --preset linux-release >/dev/null
  cmake --preset windows-i686 >/dev/null
fi

# Diagnostics from our own files only, not from the googletest sources the cross build uses.
own="^$root/(src|tests|fuzz|bench)/"
windowsOnly="^$root/(src/platform/win32/|src/apps/[^/]*_win32\\.cpp|tests/win32/|tests/e2e_windows/)"

# The cross compiler's own C++ and MinGW header folders, for clang's MinGW target.
cross=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))[0]["command"].split()[0])' \
  build/windows-i686/compile_commands.json)
crossArgs=(-extra-arg=--target=i686-w64-mingw32)
while read -r dir; do
  case $dir in
    */include/c++* | */i686-w64-mingw32/include) crossArgs+=("-extra-arg=-isystem$(realpath "$dir")") ;;
  esac
done < <("$cross" -E -x c++ -v /dev/null -o /dev/null 2>&1 |
  sed -n '/^#include <...> search starts here:/,/^End of search list./p' | sed 's/^ *//')

# clang-tidy's own output, kept for a look at the whole of it.
out=build/lint.log
: >"$out"
filter() {
  local pattern=$1
  # run-clang-tidy matches with Python's re: a lookahead adds the caller's pattern.
  if [ -n "$only" ]; then echo "(?=.*(?:$only))$pattern"; else echo "$pattern"; fi
}
run-clang-tidy -quiet -j "$jobs" -p build/linux-release -header-filter "$own" \
  "$(filter "$own")" >>"$out" 2>/dev/null || true
run-clang-tidy -quiet -j "$jobs" -p build/windows-i686 -header-filter "$own" "${crossArgs[@]}" \
  "$(filter "$windowsOnly")" >>"$out" 2>/dev/null || true

# One line per finding (a header's finding comes once, whichever file included it), with the
# source line and the caret that clang-tidy prints after it.
python3 - "$out" "$root/" <<'PY'
import re, sys
ansi = re.compile(r"\x1b\[[0-9;]*m")  # run-clang-tidy asks for colour
text = ansi.sub("", open(sys.argv[1], errors="replace").read()).splitlines()
root = sys.argv[2]
head = re.compile(r"^(/[^:]+):(\d+):(\d+): (warning|error): (.*) \[([\w.,-]+)\]$")
seen, findings, i = set(), [], 0
while i < len(text):
    m = head.match(text[i])
    if not m:
        i += 1
        continue
    key = (m.group(1), int(m.group(2)), int(m.group(3)), m.group(6))
    block = [text[i].replace(root, "")]
    i += 1
    while i < len(text) and not head.match(text[i]) and not text[i].startswith(("clang-tidy", "/usr/bin")):
        block.append(text[i])
        i += 1
    if key not in seen:
        seen.add(key)
        findings.append((key, block))
files = sum(1 for line in text if line.startswith("clang-tidy"))
if files == 0:
    print("lint: no file was checked", file=sys.stderr)
    sys.exit(2)
findings.sort()
for _, block in findings:
    print("\n".join(block))
counts = {}
for (path, *_rest), _ in findings:
    counts[path] = counts.get(path, 0) + 1
for path in sorted(counts):
    print(f"{counts[path]:5d} {path.replace(root, '')}", file=sys.stderr)
print(f"lint: {len(findings)} finding(s) in {files} file(s) checked", file=sys.stderr)
sys.exit(1 if findings else 0)
PY
