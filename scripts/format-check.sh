#!/usr/bin/env bash
# Fails when a tracked C++ file is not as clang-format (the root's .clang-format) would write it.
set -euo pipefail
cd "$(dirname "$0")/.."
fmt=$(command -v clang-format-14 || command -v clang-format)
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  "$fmt" -i "${files[@]}"
  exit 0
fi
if ! "$fmt" --dry-run --Werror "${files[@]}" 2> >(head -n 40 >&2); then
  echo "Formatting differs from .clang-format: run scripts/format-check.sh --fix" >&2
  exit 1
fi
