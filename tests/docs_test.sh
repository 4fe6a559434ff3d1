#!/usr/bin/env bash
# The manual page and the bash completion made in the build agree with the program's --help.
set -euo pipefail
build="$1"
help=$("$build/hourvane" --help)
man=$(zcat "$build/doc/hourvane.1.gz")
completion="$build/doc/hourvane.bash"
bash -n "$completion"
# Every command's first words are in the manual page.
while IFS= read -r term; do
  grep -qF -- "$(printf '%s' "$term" | sed 's/-/\\-/g')" <<<"$man" || { echo "the manual page lacks: $term"; exit 1; }
done < <(sed -n '/^Commands/,/^$/p' <<<"$help" | sed -n 's/^  \([^ ][^ ]*\( [a-z][a-z]*\)\{0,1\}\).*/\1/p')
# The completion offers the verbs and their options.
complete_words() {
  # shellcheck disable=SC1090
  source "$completion"
  COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=()
  _hourvane
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}
[ "$(complete_words hourvane pun)" = "punch " ] || { echo "hourvane pun: $(complete_words hourvane pun)"; exit 1; }
[ "$(complete_words hourvane punch "")" = "in out " ] || { echo "hourvane punch: $(complete_words hourvane punch "")"; exit 1; }
got=$(complete_words hourvane punch in --pro)
[ "$got" = "--project " ] || { echo "hourvane punch in --pro: $got"; exit 1; }
# A backup to restore is completed as a file name.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
got=$(cd "$scratch" && : >2026-01-02_03-04-05.zip && complete_words hourvane restore 2026)
[ "$got" = "2026-01-02_03-04-05.zip " ] || { echo "hourvane restore 2026: $got"; exit 1; }
echo "manual page and completion follow --help"
