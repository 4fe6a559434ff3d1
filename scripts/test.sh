#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: on SQLite, and on a private
# throw-away PostgreSQL server (pg_virtualenv) for the tests that run on both engines.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
cd build
if command -v pg_virtualenv >/dev/null 2>&1; then
  # The newest installed server version; the cluster and its settings vanish after the run.
  version=$(ls /usr/lib/postgresql | sort -V | tail -1)
  # -t keeps the cluster in a temporary folder, so a run cut short leaves nothing that blocks the next.
  pg_virtualenv -t -v "$version" ctest --output-on-failure -j "$(nproc)" --timeout 600
else
  echo "PostgreSQL is not installed: the tests named pg.* are skipped." >&2
  ctest --output-on-failure -j "$(nproc)" --timeout 600
fi
