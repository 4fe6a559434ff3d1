#!/usr/bin/env bash
# Fails when a file outside data/store/ runs an INSERT, UPDATE or DELETE on a table: each table
# family has its one writer there. The files below may, for the reason given with them; the
# tests and benchmarks make their fixtures with statements of their own and are not looked at.
set -u
root="${1:-$(dirname "$0")/..}"
cd "$root" || exit 2
declare -A allowed=(
  [data/Schema.cpp]="schema creation: records each table's version as it is made"
  [data/Upgrade.cpp]="schema upgrade: copies a table into its new form and records the version"
  [data/RunningTotals.cpp]="running totals: the time table's triggers keep them, a rebuild sums them afresh"
  [data/Repair.cpp]="repair: rebuilds a damaged table row by row"
  [data/Referential.cpp]="linked-row rules: a parent's delete or new key reaches the rows of every table that names it, inside the parent's own write"
  [data/CommentIndex.cpp]="the comment index: a search index its triggers keep, filled from the time records when made"
  [data/DM.cpp]="the session's own row in Users (LastIn, LastOut), written as the data manager opens and closes it"
  [upkeep/CopyDatabase.cpp]="copy-database: fills a blank database on the other engine, table by table"
  [upkeep/Backup.cpp]="restore: puts a whole database back"
)
# Statements as the sources spell them: upper-case keywords, a table name or a %1 place.
pattern='(INSERT[[:space:]]+(OR[[:space:]]+[A-Z]+[[:space:]]+)?INTO|REPLACE[[:space:]]+INTO|DELETE[[:space:]]+FROM|UPDATE[[:space:]]+[A-Za-z_%0-9"]+[[:space:]]+SET)[[:space:]]'
bad=0
while IFS= read -r hit; do
  f=${hit%%:*}
  case "$f" in data/store/*) continue ;; esac
  [ -n "${allowed[$f]+x}" ] && continue
  echo "$hit"
  bad=1
done < <(find . \( -path ./tests -o -path ./bench -o -path ./fuzz -o -path './build*' -o -path ./.git \) -prune \
           -o -type f \( -name '*.cpp' -o -name '*.h' \) -print | sed 's#^\./##' | sort |
         xargs awk -v pat="$pattern" '{ line = $0; sub(/\/\/.*$/, "", line) }  # comments name statements without running them
                                      line ~ pat { print FILENAME ":" FNR ":" $0 }')
if [ "$bad" -ne 0 ]; then
  echo "store check failed: these files write tables outside data/store/ (move the write there, or name the file above with its reason)"
  exit 1
fi
echo "store: every table write is in data/store/ or named with its reason"
