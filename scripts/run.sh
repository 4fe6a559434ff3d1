#!/usr/bin/env bash
# Installs what is missing, builds, and starts Hourvane. The first start creates a blank
# database in ~/.local/share/Zandrel/Data/. Without a display it runs under a virtual one.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh --target hourvane
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Hourvane on a virtual X display (xvfb-run)."
  exec xvfb-run -a -s "-screen 0 1280x800x24" build/hourvane "$@"
fi
exec build/hourvane "$@"
