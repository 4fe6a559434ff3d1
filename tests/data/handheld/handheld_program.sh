#!/usr/bin/env bash
# Stands in for the handheld's time-entry program: started in the device folder with the program's
# path, "/S" and the login, it reads the lists from "My Documents" and writes one time record of
# the login on the first project it was sent. Its arguments go to "My Documents/args.txt".
set -eu
docs="$HOURVANE_DEVICE_ROOT/My Documents"
printf '%s\n' "$@" > "$docs/args.txt"
project=$(head -n 1 "$docs/projectsce.csv" | cut -d, -f1 | tr -d '"')
printf '1,"%s","C1","%s","T1",2026-03-02 09:00,2026-03-02 10:00,"from the device"\r\n' "$3" "$project" > "$docs/timehistce.csv.part"
mv "$docs/timehistce.csv.part" "$docs/timehistce.csv"
