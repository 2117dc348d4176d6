#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer) and runs each
# for a bounded time: SWL_FUZZ_SECONDS each (by default 60 s of a core each), or SWL_FUZZ_RUNS
# executions each when set. First replays the inputs kept in tests/fuzz/regressions/<target>/.
# Exits non-zero when a fuzzer finds a crash, a leak, undefined behaviour or a hang; the input is
# left in build/fuzz/artifacts/ (add it to tests/fuzz/regressions/<target>/ once fixed).
#
# SWL_FUZZ_PRESET names the build to take the targets from: the fuzz preset by default; CI passes
# clang-asan, whose one build also serves the sanitizer tests and the clang check.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${SWL_FUZZ_SECONDS:-}"
runs="${SWL_FUZZ_RUNS:-}"
jobs="${SWL_JOBS:-$(nproc)}"
preset="${SWL_FUZZ_PRESET:-fuzz}"
out=build/fuzz
targets=(save_reader_fuzz prefs_reader_fuzz scene_loader_fuzz data_files_fuzz)
# 60 s of a core for each target by default: the targets fuzz side by side (below), so with fewer
# cores than targets each runs longer, as long as it would take them one after another shared out.
if [ -z "$seconds" ]; then
  seconds=60
  if [ "$jobs" -gt 1 ] && [ "$jobs" -lt "${#targets[@]}" ]; then
    seconds=$((60 * ${#targets[@]} / jobs))
  fi
fi

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs" --target "${targets[@]}"

mkdir -p "$out/artifacts"
for t in "${targets[@]}"; do
  mkdir -p "$out/corpus/$t"
done

# Seeds: real files, so that mutation starts from what the readers meet in play.
save="$out/corpus/save_reader_fuzz"
printf '' >"$save/empty"
printf '\x01\x00\x02\x01\x00\x00\x01\x00' >"$save/one-int"
printf '\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03abc\x80\x01' >"$save/texts"
cp assets/scenes/*.json assets/samples/*.json assets/scenes.json "$out/corpus/scene_loader_fuzz/" 2>/dev/null || true
cp assets/prefabs/*.json "$out/corpus/scene_loader_fuzz/" 2>/dev/null || true
prefs="$out/corpus/prefs_reader_fuzz"
cat >"$prefs/game.json" <<'JSON'
{
 "CurrentScene": {"t": "i", "v": 3},
 "Money": {"t": "i", "v": 1250},
 "Haptic": {"t": "i", "v": 1},
 "Volume": {"t": "f", "v": 0.75},
 "Odd": {"t": "f", "v": "nan"},
 "Name": {"t": "s", "v": "LEVEL {0}"}
}
JSON
cp assets/materials/*.json "$prefs/" 2>/dev/null || true
# The data files fuzzer's first byte picks the reader: each shipped file under its own kind.
data="$out/corpus/data_files_fuzz"
seed() {  # kind byte (octal), then files
  local kind="$1"
  shift
  for f in "$@"; do
    [ -f "$f" ] && { printf "\\$kind"; cat "$f"; } >"$data/$kind-$(basename "$f")"
  done
  return 0
}
seed 000 assets/prefabs/*.json
seed 001 assets/materials/*.json
seed 002 assets/animations/*.json
seed 003 assets/scenes.json
seed 004 assets/positions/*.json
seed 005 assets/gradients/*.json
seed 006 assets/samples.json
printf '\007{"gameAnalytics.gameKey": "key-0123456789", "attribution.appToken": ""}' >"$data/007-services.json"

# Words of the formats, so that mutation finds keys and kinds sooner.
cat >"$out/json.dict" <<'DICT'
"\"objects\""
"\"children\""
"\"components\""
"\"type\""
"\"fields\""
"\"prefab\""
"\"overrides\""
"\"ref\""
"\"path\""
"\"id\""
"\"position\""
"\"rotation\""
"\"scale\""
"\"engine::"
"\"t\""
"\"v\""
"\"i\""
"\"f\""
"\"s\""
"\"nan\""
"1e400"
"-1e300"
"2147483648"
"["
"{"
"null"
"true"
DICT

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

bound=(-max_total_time="$seconds")
what="$seconds s"
if [ -n "$runs" ]; then
  bound=(-runs="$runs")
  what="$runs runs"
fi

# One target: its kept regressions, then fuzzing within the bound.
fuzz_one() {
  local t=$1 bin="build/$preset/tests/fuzz/$1" regressions="tests/fuzz/regressions/$1" status=0
  if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
    echo "== $t: replaying $regressions"
    "$bin" -runs=1 "$regressions"/* || status=1
  fi
  local dict=()
  [ "$t" != save_reader_fuzz ] && dict=(-dict="$out/json.dict")
  echo "== $t: fuzzing ($what)"
  "$bin" "${bound[@]}" "${dict[@]}" -timeout=60 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$out/artifacts/$t-" "$out/corpus/$t" || status=1
  return "$status"
}

# With more than one core the targets fuzz side by side, each into its own log (shown when it
# ends): a time bound then costs its time once, not once per target.
status=0
if [ "$jobs" -gt 1 ]; then
  pids=()
  for t in "${targets[@]}"; do
    fuzz_one "$t" >"$out/$t.log" 2>&1 &
    pids+=($!)
  done
  for i in "${!targets[@]}"; do
    wait "${pids[$i]}" || status=1
    cat "$out/${targets[$i]}.log"
  done
else
  for t in "${targets[@]}"; do
    fuzz_one "$t" || status=1
  done
fi
exit "$status"
