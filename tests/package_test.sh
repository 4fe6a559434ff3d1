#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a throw-away root and runs the installed program
# from there; then the desktop entry, the AppStream data and the package pass their checkers.
set -euo pipefail
build="$1"
if ! command -v dpkg-deb >/dev/null; then
  echo "dpkg-deb is missing: the package cannot be built or unpacked here"; exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$tmp" && cpack --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log"; exit 1; }
deb=$(ls "$tmp"/out/hourvane_*.deb)
echo "package: $(basename "$deb") $(du -h "$deb" | cut -f1)"
root="$tmp/root"
dpkg-deb -x "$deb" "$root"
dpkg-deb -f "$deb" Depends | grep -q libqt6sql6-sqlite
for f in usr/bin/hourvane usr/lib/hourvane/libhourvane-windows.so usr/lib/hourvane/libhourvane-reports.so usr/lib/hourvane/libhourvane-update.so \
         usr/share/applications/hourvane.desktop usr/share/metainfo/io.github.hourvane.Hourvane.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/hourvane.svg usr/share/icons/hicolor/48x48/apps/hourvane.png \
         usr/share/icons/hicolor/256x256/apps/hourvane.png usr/share/man/man1/hourvane.1.gz \
         usr/share/bash-completion/completions/hourvane usr/share/hourvane/German.lng; do
  [ -e "$root/$f" ] || { echo "missing from the package: $f"; exit 1; }
done
hv="$root/usr/bin/hourvane"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share" QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"
"$hv" --version | grep -q '^Hourvane '
# A first start of the clock window makes the blank database and shows the clock.
HOURVANE_QUIT_WHEN_SHOWN=1 timeout 60 "$hv" >"$tmp/start.log" 2>&1 || { echo "the installed clock's first start failed:"; cat "$tmp/start.log"; exit 1; }
printf "INSERT INTO Projects (ProjectID, Description, Active) VALUES ('PKG', 'Package test', TRUE)" >"$tmp/seed.sql"
"$hv" /EXECSQL "$tmp/seed.sql"
"$hv" punch in --project PKG
"$hv" status | grep -q PKG
"$hv" punch out
zcat "$root/usr/share/man/man1/hourvane.1.gz" | grep -q '^\.SH COMMANDS'
desktop-file-validate "$root/usr/share/applications/hourvane.desktop"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/io.github.hourvane.Hourvane.metainfo.xml" || \
  appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.hourvane.Hourvane.metainfo.xml"
if command -v lintian >/dev/null; then
  # Errors fail the test; warnings are printed for the reader.
  lintian --no-tag-display-limit "$deb" | tee "$tmp/lintian.log" || true
  if grep -q '^E:' "$tmp/lintian.log"; then echo "lintian found errors"; exit 1; fi
fi
echo "package installs and runs"
