#!/usr/bin/env bash
# Installs the Debian 12 packages Hourvane needs to build, run and test.
set -euo pipefail
PACKAGES=(
  g++ cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev
  libsimpleini-dev libzip-dev libcurl4-openssl-dev libsodium-dev
  libsqlite3-dev libgtest-dev libbenchmark-dev
  # the CSV import benchmark compares the loader with the SQLite shell's .import
  sqlite3
  postgresql postgresql-common libqt6sql6-psql libpq-dev
  poppler-utils xvfb xauth fonts-dejavu-core
  # backups on the server engine, and the backup and command-line benchmarks' stock tools
  postgresql-client sqlite3 zip
  # mail: the secret store, and the loopback SMTP server, certificate and keyring of the tests
  libsecret-1-dev python3-aiosmtpd openssl dbus-daemon dbus-bin gnome-keyring
  # pictures of the running program for the user guide (import under xvfb-run)
  imagemagick
  # time records as spreadsheets and calendars; the calendar test's second reader
  libxlsxwriter-dev libical-dev python3-icalendar
  # report templates: the script engine and the charts
  qt6-declarative-dev qt6-charts-dev
  # the away-time question: the X11 screen-saver extension's idle time where no D-Bus monitor answers
  libxss-dev
  # the manual page and completion are made from --help; the package and its checks
  python3 dpkg-dev lintian desktop-file-utils appstream
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
