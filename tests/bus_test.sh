#!/usr/bin/env bash
# Run under dbus-run-session: a clock window on the session bus is punched in through the bus,
# sends its signal, and the terminal's commands reach it through the bus too.
set -euo pipefail
hv="$1"
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  echo "no session bus: run under dbus-run-session"; exit 77
fi
tmp=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$tmp"; }
trap cleanup EXIT
export HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/share" XDG_RUNTIME_DIR="$tmp/run"
mkdir -p "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY HOURVANE_MESSAGE_LOG
HOURVANE_QUIT_WHEN_SHOWN=1 QT_QPA_PLATFORM=offscreen "$hv" >/dev/null 2>&1
printf "INSERT INTO Projects (ProjectID, Description, Active) VALUES ('P1', 'Website', TRUE)" >"$tmp/p.sql"
"$hv" /EXECSQL "$tmp/p.sql" >/dev/null

dbus-monitor --session "type='signal',interface='io.github.hourvane.Clock'" >"$tmp/signals.log" 2>&1 &
pids+=($!)
QT_QPA_PLATFORM=offscreen "$hv" >"$tmp/window.log" 2>&1 &
pids+=($!)
owned=""
for _ in $(seq 1 100); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
       string:io.github.hourvane.Clock 2>/dev/null | grep -q 'boolean true'; then owned=1; break; fi
  sleep 0.2
done
[ -n "$owned" ] || { echo "the clock never took its name on the bus"; cat "$tmp/window.log"; exit 1; }
call() { dbus-send --session --print-reply --dest=io.github.hourvane.Clock /io/github/hourvane/Clock "io.github.hourvane.Clock.$@"; }
# Wait until the window answers commands (it takes them once it is set up).
for _ in $(seq 1 100); do
  call Status >"$tmp/status.json" 2>&1 && grep -q '"running"' "$tmp/status.json" && break
  sleep 0.2
done
out=$(call PunchIn string:P1 string: string: string:"from the bus")
grep -q 'Punched in' <<<"$out" || { echo "PunchIn answered: $out"; exit 1; }
sleep 1
grep -q 'member=Punched' "$tmp/signals.log" || { echo "no Punched signal:"; cat "$tmp/signals.log"; exit 1; }
grep -A2 'member=Punched' "$tmp/signals.log" | grep -q 'boolean true' || { echo "the signal did not say in"; exit 1; }
# A terminal command while the window runs goes over the bus to it.
status=$("$hv" status)
grep -q 'P1' <<<"$status" || { echo "status: $status"; exit 1; }
out=$("$hv" punch out)
grep -q 'Punched out' <<<"$out" || { echo "punch out: $out"; exit 1; }
sleep 1
[ "$(grep -c 'member=Punched' "$tmp/signals.log")" -ge 2 ] || { echo "no signal for the punch out"; cat "$tmp/signals.log"; exit 1; }
# A failing command is the call's error with the reason.
if call PunchIn string:NOSUCH string: string: string: >"$tmp/err.log" 2>&1; then
  echo "a punch on a missing project succeeded"; exit 1
fi
grep -q 'NOSUCH' "$tmp/err.log" || { cat "$tmp/err.log"; exit 1; }
echo "the clock answers on the session bus"
