#!/usr/bin/env bash
# Builds the save file reader's libFuzzer target with clang and runs it for a bounded time
# (SWL_FUZZ_SECONDS, 60 by default). Exits non-zero when the fuzzer finds a crash.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${SWL_FUZZ_SECONDS:-60}"
out=build/fuzz
mkdir -p "$out/corpus" "$out/artifacts"

sources=(tests/fuzz/SaveReaderFuzz.cpp game/save/*.cpp engine/core/Log.cpp)
clang++ -std=c++20 -O2 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -fno-omit-frame-pointer -Wall -Wextra -I. "${sources[@]}" -lfmt -o "$out/save_reader_fuzz"

# Seeds: an empty store, the one-int file, and a store with texts, so mutation starts from real files.
printf '' >"$out/corpus/empty"
printf '\x01\x00\x02\x01\x00\x00\x01\x00' >"$out/corpus/one-int"
printf '\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03abc\x80\x01' >"$out/corpus/texts"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
"$out/save_reader_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
  -print_final_stats=1 -artifact_prefix="$out/artifacts/" "$out/corpus"
