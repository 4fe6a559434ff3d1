#!/usr/bin/env bash
# Times "hourvane --copy-database" with the firm database (1,000,000 time records): from its
# SQLite folder to a PostgreSQL server, and from there to a new SQLite folder; then compares
# the row counts and checksums both copies printed. Beside each, the shell tools' pipeline of the
# same rows: "sqlite3 -csv" into "psql \copy" (into the schema the command made there, indexes
# included), and "psql \copy" out into "sqlite3 .import" (into the schema of the command's copy
# back), with the ratios against the goal (at most 1.2 each). The server comes from libpq's environment;
# without one the script runs itself again under a throw-away server (pg_virtualenv).
#   bash bench/copy_database.sh [BUILD_DIR]      (default: build; needs hourvane and make_firm_db)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
if ! psql -d postgres -Atqc 'SELECT 1' >/dev/null 2>&1; then
  if [ -n "${HOURVANE_COPY_BENCH_INNER:-}" ]; then
    echo "no PostgreSQL server answers" >&2
    exit 1
  fi
  export HOURVANE_COPY_BENCH_INNER=1
  exec pg_virtualenv -t bash "$0" "$build"
fi

db=hourvane_copy_bench
work=$(mktemp -d)
trap 'rm -rf "$work"; dropdb --if-exists "$db" >/dev/null 2>&1 || true; dropdb --if-exists "${db}_pipe" >/dev/null 2>&1 || true' EXIT
# The benchmarks' cached firm database when there is one, else a fresh one (same seed, same rows).
firm=/tmp/hourvane_firm_v1_1000000/Data
if [ ! -f "$firm/.complete" ]; then
  firm="$work/firm"
  echo "making the firm database ..."
  "$build/bench/make_firm_db" "$firm" >/dev/null
fi
dropdb --if-exists "$db" >/dev/null 2>&1 || true
createdb "$db"
mkdir "$work/back"

# Wall time, and the CPU time of the command and of the server (the machine may be shared).
server_cpu() {  # clock ticks of the server's ended sessions (the copy's among them), 0 when not local
  local dir
  dir=$(psql -d postgres -Atqc "SHOW data_directory" 2>/dev/null) || { echo 0; return; }
  awk '{ print $16 + $17 }' "/proc/$(head -1 "$dir/postmaster.pid")/stat" 2>/dev/null || echo 0
}
declare -A wall cpu
run() {  # label from to
  local start end t0 s0 s1
  t0=$(awk '{ print $16 + $17 }' /proc/$$/stat)
  s0=$(server_cpu)
  start=$(date +%s.%N)
  HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/share" \
    "$build/hourvane" --copy-database "$2" "$3" >"$work/$1.out"
  end=$(date +%s.%N)
  sleep 1  # the server counts a session's time once it has ended
  s1=$(server_cpu)
  wall[$1]=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
  cpu[$1]=$(awk -v c="$(awk '{ print $16 + $17 }' /proc/$$/stat)" -v c0="$t0" -v s="$s1" -v s0="$s0" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { print (c - c0 + s - s0) / hz }')
  awk -v l="$1" -v a="$start" -v b="$end" -v c="$(awk '{ print $16 + $17 }' /proc/$$/stat)" -v c0="$t0" \
      -v s="$s1" -v s0="$s0" -v hz="$(getconf CLK_TCK)" \
      'BEGIN { printf "%-22s %7.1f s wall, %6.1f s CPU of the command, %6.1f s CPU of the server\n", l, b - a, (c - c0) / hz, (s - s0) / hz }'
}

run "SQLite -> PostgreSQL" "$firm" "postgresql:dbname=$db"
run "PostgreSQL -> SQLite" "postgresql:dbname=$db" "$work/back"

# The pipelines, table by table, into the same schemas the command made (empty).
tables=$(sqlite3 "$firm/HV.db" "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' AND name NOT LIKE 'CommentIndex%'")
dropdb --if-exists "${db}_pipe" >/dev/null 2>&1 || true
createdb "${db}_pipe"
# The comment index is left out of the pipelines' schemas: the command builds it on top.
pg_dump -s "$db" | grep -v 'TimeHist_CommentText' | psql -q -d "${db}_pipe" >/dev/null
mkdir "$work/pipeback"
sqlite3 "$work/back/HV.db" .schema | grep -v "^CREATE TABLE sqlite_\\|CommentIndex" |
  sqlite3 "$work/pipeback/HV.db"
pipe() {  # key, label, then the command run per table ($t)
  local key=$1 label=$2 start end t0 s0 s1
  shift 2
  t0=$(awk '{ print $16 + $17 }' /proc/$$/stat)
  s0=$(server_cpu)
  start=$(date +%s.%N)
  for t in $tables; do
    eval "$*"
  done
  end=$(date +%s.%N)
  sleep 1
  s1=$(server_cpu)
  wall[$key]=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
  cpu[$key]=$(awk -v c="$(awk '{ print $16 + $17 }' /proc/$$/stat)" -v c0="$t0" -v s="$s1" -v s0="$s0" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { print (c - c0 + s - s0) / hz }')
  awk -v l="$label" -v w="${wall[$key]}" -v c="$(awk '{ print $16 + $17 }' /proc/$$/stat)" -v c0="$t0" -v s="$s1" -v s0="$s0" \
      -v hz="$(getconf CLK_TCK)" \
      'BEGIN { printf "%-22s %7.1f s wall, %6.1f s CPU of the tools,   %6.1f s CPU of the server\n", l, w, (c - c0) / hz, (s - s0) / hz }'
}
pipe there "sqlite3 | psql \\copy" 'sqlite3 -csv "$firm/HV.db" "SELECT * FROM \"$t\"" | psql -q -d "${db}_pipe" -c "\\copy $t FROM STDIN WITH (FORMAT csv)"'
pipe back "psql \\copy | sqlite3" 'psql -q -d "$db" -c "\\copy (SELECT * FROM $t) TO STDOUT WITH (FORMAT csv)" | sqlite3 "$work/pipeback/HV.db" ".import --csv /dev/stdin $t"'
# Wall time is the goal's measure; on a shared machine the CPU times (command and server) say more.
awk -v a="${wall[SQLite -> PostgreSQL]}" -v b="${wall[there]}" -v c="${wall[PostgreSQL -> SQLite]}" -v d="${wall[back]}" \
    -v ac="${cpu[SQLite -> PostgreSQL]}" -v bc="${cpu[there]}" -v cc="${cpu[PostgreSQL -> SQLite]}" -v dc="${cpu[back]}" 'BEGIN {
  printf "to the server: %.2f x the pipeline'"'"'s wall time, %.2f x its CPU time (goal at most 1.2)\n", a / b, ac / bc
  printf "back:          %.2f x the pipeline'"'"'s wall time, %.2f x its CPU time (goal at most 1.2)\n", c / d, cc / dc }'
grep ' rows, checksum ' "$work/SQLite -> PostgreSQL.out" >"$work/there"
grep ' rows, checksum ' "$work/PostgreSQL -> SQLite.out" >"$work/back.txt"
if diff -q "$work/there" "$work/back.txt" >/dev/null; then
  echo "equal counts and checksums on both copies:"
  cat "$work/there"
else
  echo "the copies differ:" >&2
  diff "$work/there" "$work/back.txt" >&2
  exit 1
fi
