#!/usr/bin/env bash
# The project's C++ sources against .clang-format.
#
#   bash scripts/format.sh           reformat every tracked source in place
#   bash scripts/format.sh --check   change nothing; fail, naming each file, where one differs (CI)
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.hpp')
if [ "${1:-}" = --check ]; then
  clang-format --dry-run --Werror "${files[@]}"
  echo "format: ${#files[@]} files as .clang-format has them"
else
  clang-format -i "${files[@]}"
fi
