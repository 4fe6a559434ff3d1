#!/usr/bin/env bash
# Fails when a file includes what its layer may not use.
#   Core files (no Qt Widgets) include their own folder and folders of a lower rank, never a window.
#   ui/ (the window kit) and the mail window may include any core and each other.
#   A feature's windows may include the core up to their rank, ui/ and mail/, never app/ and never
#   another feature's windows. app/ is the top and may include everything.
set -u
root="${1:-$(dirname "$0")/..}"
cd "$root" || exit 2
rank() {
  case "$1" in
    base) echo 0 ;;
    settings|mail) echo 1 ;;
    data) echo 2 ;;
    data/store) echo 3 ;;
    upkeep) echo 4 ;;
    security) echo 5 ;;
    clock) echo 6 ;;
    records) echo 7 ;;
    entry) echo 8 ;;
    billing) echo 9 ;;
    reports) echo 10 ;;
    datamanager) echo 11 ;;
    sync) echo 12 ;;
    ui) echo 13 ;;
    app) echo 14 ;;
    *) echo -1 ;;
  esac
}
folder() {
  case "$1" in
    data/store/*) echo data/store ;;
    */*) echo "${1%%/*}" ;;
    *) echo "" ;;
  esac
}
# The widget files the build puts in the UI library besides the f-files and ui/.
ui_files=" $(sed -n '/^set(UI_FILES/,/)/p' CMakeLists.txt | tr -d '()' | sed 's/set UI_FILES//' | tr '\n' ' ') "
is_ui() {
  case "$1" in ui/*) return 0 ;; esac
  case "${1##*/}" in f[A-Z]*) return 0 ;; esac
  [[ "$ui_files" == *" $1 "* ]]
}
bad=0
say() { echo "$1"; bad=1; }
for dir in base settings mail data data/store upkeep security clock entry records billing reports datamanager sync ui; do
  [ -d "$dir" ] || continue
  for f in "$dir"/*.h "$dir"/*.cpp; do
    [ -e "$f" ] || continue
    own=$(rank "$dir")
    while IFS= read -r inc; do
      target=$(folder "$inc")
      tr=$(rank "$target")
      [ "$tr" -lt 0 ] && continue
      if [ "$target" = app ]; then
        say "$f includes $inc: only the program itself may use app/"
        continue
      fi
      if is_ui "$f"; then
        # The kit and the mail window are shared by every feature's windows.
        if is_ui "$inc"; then
          case "$target" in ui|mail) continue ;; esac
          [ "$target" = "$dir" ] && continue
          say "$f includes $inc, a window of another feature"
          continue
        fi
        [ "$dir" = ui ] && continue
        [ "$dir" = mail ] && own=13
        [ "$tr" -gt "$own" ] && say "$f includes $inc, which is above $dir"
      else
        if is_ui "$inc"; then
          say "$f is in the core library but includes the window part $inc"
        elif [ "$tr" -gt "$own" ]; then
          say "$f includes $inc, which is above $dir"
        fi
      fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$f")
    if ! is_ui "$f" && grep -qE '#include <Q(Widget|Dialog|MessageBox|Application|ComboBox|Menu|Action)>' "$f"; then
      say "$f is in the core library but includes a Qt Widgets header"
    fi
  done
done
# The data layer and the whole-folder work report; their callers ask and show.
for f in data/*.h data/*.cpp data/store/*.h data/store/*.cpp upkeep/*.h upkeep/*.cpp; do
  [ -e "$f" ] || continue
  grep -q '#include "base/Prompt.h"' "$f" && say "$f asks the person: it must return or throw and let its caller ask"
done
if [ "$bad" -ne 0 ]; then
  echo "layer check failed"
  exit 1
fi
echo "layers: every include points down"
