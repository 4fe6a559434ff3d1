#!/usr/bin/env bash
# Builds the text-reader fuzz target with clang's libFuzzer and runs it for a while.
# Usage: bash fuzz/run.sh [seconds]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build-fuzz/corpus
FLAGS="-std=c++20 -O1 -g -fPIC -fsanitize=fuzzer,address,undefined -I. -DSI_CONVERT_ICU"
clang++ $FLAGS fuzz/text_readers_fuzz.cpp base/TimeText.cpp base/TextNumbers.cpp settings/LangFile.cpp \
  $(pkg-config --cflags --libs Qt6Core simpleini) -o build-fuzz/text_readers_fuzz
# New inputs go to build-fuzz/corpus; fuzz/seeds stays as shipped.
build-fuzz/text_readers_fuzz -max_total_time="${1:-60}" -max_len=256 -artifact_prefix=build-fuzz/ build-fuzz/corpus fuzz/seeds
