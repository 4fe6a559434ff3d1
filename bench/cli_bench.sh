#!/usr/bin/env bash
# Times `hourvane status` and `hourvane punch in` / `punch out` as whole processes on the
# firm-sized database (1,000,000 time records), each paired in the same run with the sqlite3
# tool running the statements that answer the same question on the same file, interleaved.
# A third column runs the same statements through qt_sql_floor (Qt Core and Qt's SQLite driver,
# none of our code): what any program on this stack costs for them on this machine.
# It also checks that none of those statements scans TimeHist.
#   bench/cli_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-21}
hv=$build/hourvane
cache=/tmp/hourvane_cli_bench_v2
data=$cache/Data/
db=$data/HV.db
command -v sqlite3 >/dev/null || { echo "the sqlite3 tool is needed (scripts/deps.sh)" >&2; exit 2; }
if [ ! -f "$cache/.complete" ]; then
  rm -rf "$cache" && mkdir -p "$data"
  "$build/bench/make_firm_db" "$data" >/dev/null
  # The last generated record: everything above it was made by a run of this script.
  sqlite3 "$db" "SELECT MAX(ID) FROM TimeHist" >"$cache/.complete.new"
  mv "$cache/.complete.new" "$cache/.complete"
fi
generated=$(cat "$cache/.complete")

# Every run starts from the generated records, so the day's totals do not grow from run to run
# with the charges earlier runs left (a cut-short run's included).
forget_runs() { sqlite3 "$db" "DELETE FROM TimeHist WHERE ID > $generated"; }
forget_runs
home=$(mktemp -d)
trap 'forget_runs; rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/share XDG_RUNTIME_DIR=$home/run
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
mkdir -p "$home/share/Zandrel" "$home/config/Zandrel" "$home/run"
chmod 700 "$home/run"
printf '[Options]\nDataPath=%s\n' "$data" >"$home/share/Zandrel/Hourvane.ini"
project=P00001
printf '[Defaults]\nLastProject=%s\n' "$project" >"$home/config/Zandrel/Hourvane.ini"
login=$(id -un)
# The tool and the floor write under logins of their own, so their charges never meet the program's.
tool=${login}-sql
floor=${login}-floor

# What the status answers: the login's open charge, its record, the project's client and
# name, the day's total, the project's day total and its deposit check.
day=$(date +%F)
elapsed="(((CAST(strftime('%s',EndTime) AS INTEGER)*1000+CAST(substr(EndTime,21,3) AS INTEGER))-(CAST(strftime('%s',StartTime) AS INTEGER)*1000+CAST(substr(StartTime,21,3) AS INTEGER)))/1000)"
status_sql="
SELECT ProjectID FROM TimeHist WHERE EndTime IS NULL AND LoginID='$login' ORDER BY ID LIMIT 1;
SELECT ID FROM TimeHist WHERE EndTime IS NULL AND LoginID='$login' ORDER BY ID LIMIT 1;
SELECT ClientID, Description FROM Projects WHERE ProjectID='$project';
SELECT SUM($elapsed) FROM TimeHist WHERE StartTime BETWEEN '$day 00:00:00.000' AND '$day 23:59:59.999' AND EndTime IS NOT NULL;
SELECT SUM($elapsed) FROM TimeHist WHERE StartTime BETWEEN '$day 00:00:00.000' AND '$day 23:59:59.999' AND EndTime IS NOT NULL AND ProjectID='$project';
SELECT CASE WHEN P.DepositHours > 0 THEN (SELECT COALESCE(SUM($elapsed),0) FROM TimeHist T WHERE T.ProjectID=P.ProjectID AND T.EndTime IS NOT NULL) >= P.DepositHours*3600 ELSE FALSE END FROM Projects P WHERE P.ProjectID='$project' LIMIT 1;"
# A punch in: the open-charge look-up, the project's client, the new record; a punch out closes it.
punch_in_sql="
SELECT ID FROM TimeHist WHERE EndTime IS NULL AND LoginID='$tool' ORDER BY ID LIMIT 1;
SELECT ClientID FROM Projects WHERE ProjectID='$project';
BEGIN IMMEDIATE;
INSERT INTO TimeHist (LoginID,ClientID,ProjectID,TaskID,StartTime,EndTime,Item,NumItems) VALUES ('$tool','','$project','','$day 09:00:00.000',NULL,'',0);
COMMIT;"
punch_out_sql="
BEGIN IMMEDIATE;
UPDATE TimeHist SET EndTime='$day 10:00:00.000', BillingType=0 WHERE ID=(SELECT ID FROM TimeHist WHERE EndTime IS NULL AND LoginID='$tool' ORDER BY ID LIMIT 1) AND EndTime IS NULL;
COMMIT;"

# Plans: every statement reaches TimeHist through an index.
scans=$(printf '%s\n%s\n%s\n' "$status_sql" "$punch_in_sql" "$punch_out_sql" | grep -E '^(SELECT|UPDATE)' |
  while IFS= read -r stmt; do sqlite3 "$db" "EXPLAIN QUERY PLAN $stmt"; done | grep -E 'SCAN (TimeHist|T)( |$)' || true)
if [ -n "$scans" ]; then
  echo "a statement scans TimeHist:" >&2
  echo "$scans" >&2
  exit 1
fi

python3 - "$runs" "$hv" "$build/bench/qt_sql_floor" "$db" "$project" "$status_sql" "$punch_in_sql" "$punch_out_sql" \
  "${punch_in_sql//$tool/$floor}" "${punch_out_sql//$tool/$floor}" <<'PY'
import os, statistics, subprocess, sys, time
runs, hv, qt_floor, db, project, status_sql, in_sql, out_sql, floor_in_sql, floor_out_sql = int(sys.argv[1]), *sys.argv[2:]

def timed(argv, stdin=None):
    start = time.perf_counter()
    p = subprocess.run(argv, input=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    wall = (time.perf_counter() - start) * 1000
    if p.returncode != 0:
        sys.exit(f"{' '.join(argv)} failed ({p.returncode}): {p.stderr.strip()}")
    return wall

# Per command: ours, the sqlite3 tool with its statements, the floor with the same statements.
commands = {
    "status": [([hv, "status"], None), (["sqlite3", db], status_sql), ([qt_floor, db], status_sql)],
    "punch in": [([hv, "punch", "in", "--project", project], None), (["sqlite3", db], in_sql),
                 ([qt_floor, db], floor_in_sql)],
    "punch out": [([hv, "punch", "out"], None), (["sqlite3", db], out_sql), ([qt_floor, db], floor_out_sql)],
}
times = {k: ([], [], []) for k in commands}
for i in range(runs):
    for name in ("status", "punch in", "punch out"):
        # Rotate which goes first, so none always finds the cache warmer.
        for k in range(3):
            j = (i + k) % 3
            argv, sql = commands[name][j]
            times[name][j].append(timed(argv, sql))

print(f"{'command':<12}{'hourvane ms':>13}{'sqlite3 ms':>12}{'ratio':>8}{'Qt floor ms':>13}{'its ratio':>11}"
      f"   (medians of {runs} interleaved runs)")
worst = 0.0
for name in commands:
    a, b, c = (statistics.median(t) for t in times[name])
    worst = max(worst, a / b)
    print(f"{name:<12}{a:>13.1f}{b:>12.1f}{a / b:>8.2f}{c:>13.1f}{c / b:>11.2f}")
print(f"worst ratio {worst:.2f} (goal: at most 2)")
PY
