#!/usr/bin/env bash
# Fails when a statement could be compiled outside the engine: a window layer (shell, sheets,
# analysis, admin, app) that includes SQLite or SQLiteCpp, reaches the connection or its cached
# statements, or holds SQL text; or an engine header that includes SQLiteCpp (the engine's headers
# name its types by forward declaration only); or a window above the shell that includes the sheet
# window's header (it reaches the active sheet window through MainWindowPort and SheetWindow).
set -uo pipefail
cd "$(dirname "$0")/.."
status=0
windows=(shell sheets analysis admin app)
report() {
  if [ -n "$2" ]; then
    echo "$1:" >&2
    echo "$2" >&2
    status=1
  fi
}
report "SQLite included outside the engine" \
  "$(grep -rnE '#include\s*[<"](SQLiteCpp/|sqlite3\.h)' --include='*.cpp' --include='*.h' "${windows[@]}")"
report "the connection or its statements reached outside the engine" \
  "$(grep -rnE '\.(sql|cached)\(' --include='*.cpp' --include='*.h' "${windows[@]}")"
report "SQL text outside the engine" \
  "$(grep -rniE '"[^"]*\b((select|delete)\b[^"]*\bfrom\s+(\[|[a-z_]+(\s*;|\s+(where|order|group)\b))|insert\s+into\s+(\[|[a-z_]+\s*\()|update\s+(\[[^]]*\]|[a-z_]+)\s+set\s)' \
      --include='*.cpp' --include='*.h' "${windows[@]}")"
report "the sheet window's header included above the shell" \
  "$(grep -rnE '#include\s*"frmsheetlist\.h"' --include='*.cpp' --include='*.h' sheets analysis admin app)"
report "an engine header includes SQLiteCpp" \
  "$(grep -nE '#include\s*[<"]SQLiteCpp/' engine/*.h)"
exit $status
