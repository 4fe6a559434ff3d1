#!/usr/bin/env bash
# Builds one libFuzzer target with clang, AddressSanitizer and UndefinedBehaviorSanitizer and
# runs it for a while.
# Usage: bash fuzz/run.sh [target] [seconds]   (default: text_readers, 60 s)
# Targets: text_readers config_lock security_record recent_comments settings_file lang_file sql_script
#          delimited_field date_order time_format
set -euo pipefail
cd "$(dirname "$0")/.."
target="${1:-text_readers}"
case "$target" in
  text_readers) src="base/TimeText.cpp base/TextNumbers.cpp base/TextFileCodec.cpp settings/LangFile.cpp" ;;
  config_lock) src="settings/ConfigLock.cpp" ;;
  security_record) src="security/SecurityRecord.cpp" ;;
  recent_comments) src="base/TextFileCodec.cpp base/AtomicFile.cpp base/Prompt.cpp clock/RecentAccounts.cpp clock/CommentHistory.cpp" ;;
  settings_file) src="settings/IniFile.cpp base/AtomicFile.cpp" ;;
  lang_file) src="settings/LangFile.cpp base/TextFileCodec.cpp" ;;
  sql_script) src="data/SqlScriptText.cpp" ;;
  delimited_field) src="base/DelimitedText.cpp" ;;
  date_order|time_format) src="datamanager/CsvFormats.cpp base/DelimitedText.cpp" ;;
  *) echo "unknown target $target" >&2; exit 2 ;;
esac
out=build-fuzz/$target
mkdir -p "$out/corpus"
FLAGS="-std=c++20 -O1 -g -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I. -DSI_CONVERT_ICU"
clang++ $FLAGS "fuzz/${target}_fuzz.cpp" $src $(pkg-config --cflags --libs Qt6Core simpleini) -o "$out/fuzz"
# New inputs go to the target's corpus; fuzz/seeds stays as shipped.
"$out/fuzz" -max_total_time="${2:-60}" -max_len=4096 -artifact_prefix="$out/" "$out/corpus" fuzz/seeds
