#!/usr/bin/env bash
# clang-format with .clang-format over every source file of the project: the .cpp and .h files
# under src, tests, fuzz and bench.
#
#   bash tools/format.sh           # rewrites the files that differ, and names them
#   bash tools/format.sh --check   # changes nothing; shows how the files differ, exits 1 if any
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
case ${1:-} in
  --check) check=1 ;;
  "") ;;
  *) echo "usage: bash tools/format.sh [--check]" >&2; exit 2 ;;
esac

bash tools/deps.sh
command -v clang-format >/dev/null || { echo "format: clang-format not found" >&2; exit 2; }

mapfile -t files < <(find src tests fuzz bench -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
[ ${#files[@]} -gt 0 ] || { echo "format: no source file found" >&2; exit 2; }

differ=()
for f in "${files[@]}"; do
  clang-format --dry-run -Werror "$f" 2>/dev/null || differ+=("$f")
done

if [ "$check" = 1 ]; then
  for f in "${differ[@]}"; do
    clang-format "$f" | diff -u --label "$f" --label "$f (formatted)" "$f" - || true
  done
  echo "format: ${#differ[@]} of ${#files[@]} file(s) differ from .clang-format" >&2
  [ ${#differ[@]} -eq 0 ] || { echo "format: bash tools/format.sh rewrites them" >&2; exit 1; }
  exit 0
fi

[ ${#differ[@]} -eq 0 ] || clang-format -i "${differ[@]}"
for f in "${differ[@]}"; do echo "format: rewrote $f"; done
echo "format: ${#differ[@]} of ${#files[@]} file(s) rewritten" >&2
