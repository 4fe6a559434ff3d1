#!/usr/bin/env bash
# Fails when a core file includes a folder above its own. Lower layers first; a folder may include
# itself and anything to its left. Windows (f-files and the widgets the build lists as UI)
# may be included only from the UI and app layers, which the build keeps apart.
set -u
root="${1:-$(dirname "$0")/..}"
cd "$root" || exit 2
rank() {
  case "$1" in
    base) echo 0 ;;
    settings) echo 1 ;;
    data) echo 2 ;;
    security) echo 3 ;;
    clock|entry|records|billing|reports|datamanager|sync) echo 4 ;;
    app) echo 5 ;;
    *) echo -1 ;;
  esac
}
# The widget files the build puts in the UI library.
ui_files=" $(sed -n '/^set(UI_FILES/,/)/p' CMakeLists.txt | tr -d '()' | sed 's/set UI_FILES//') "
is_ui() { case "${1##*/}" in f[A-Z]*) return 0 ;; esac; [[ "$ui_files" == *" $1 "* || "$ui_files" == *" $1"$'\n'* ]]; }
bad=0
for dir in base settings data security clock entry records billing reports datamanager sync; do
  [ -d "$dir" ] || continue
  for f in "$dir"/*.h "$dir"/*.cpp; do
    [ -e "$f" ] || continue
    is_ui "$f" && continue
    while IFS= read -r inc; do
      target="${inc%%/*}"
      [ "$(rank "$target")" -lt 0 ] && continue
      if [ "$(rank "$target")" -gt "$(rank "$dir")" ]; then
        echo "$f includes $inc, which is above $dir"
        bad=1
      fi
      name="${inc##*/}"
      case "$name" in
        f[A-Z]*) echo "$f includes the window $inc"; bad=1 ;;
      esac
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$f")
    if grep -qE '#include <Q(Widget|Dialog|MessageBox|Application|ComboBox|Menu|Action)>' "$f"; then
      echo "$f is in the core library but includes a Qt Widgets header"
      bad=1
    fi
  done
done
if [ "$bad" -ne 0 ]; then
  echo "layer check failed"
  exit 1
fi
echo "layers: every include points down"
