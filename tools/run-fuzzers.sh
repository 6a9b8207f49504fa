#!/usr/bin/env bash
# Runs every fuzz target in the build folder for a bounded time, all at once.
#
#   run-fuzzers.sh [build folder] [seconds]
#
# FUZZ_TARGETS   names of the targets to run (blank-separated); all when empty.
# FUZZ_CORPUS    "keep": each target works in <build>/fuzz-corpus/<target>, which starts from the
#                seed corpus and keeps what the run found, so later runs go on from there;
#                otherwise each target works on a temporary copy of its seed corpus.
# Each target starts from its committed seeds (tests/fuzz/corpus/<target>) and those the build
# made from the current writers (<build>/fuzz-seeds/<target>). An input that fails a target is
# kept in <build>/fuzz-artifacts/; the end of the target's output is shown.
set -euo pipefail
build=${1:-build-asan}
seconds=${2:-20}
root=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
targets=()
for src in "$root"/tests/fuzz/*.cpp; do
  name=$(basename "$src" .cpp)
  if [ -z "${FUZZ_TARGETS:-}" ] || [[ " $FUZZ_TARGETS " == *" $name "* ]]; then targets+=("$name"); fi
done
[ ${#targets[@]} -eq 0 ] && { echo "no fuzz targets"; exit 0; }
artifacts="$root/$build/fuzz-artifacts"
mkdir -p "$artifacts"
# Undefined behaviour ends the run like any other fault.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# The sanitizer runtime's __tls_get_addr hook misreads some dynamic TLS blocks and can crash the
# leak checker (see the Makefile's test-asan).
export ASAN_OPTIONS=${ASAN_OPTIONS:-intercept_tls_get_addr=0}
# The largest input of each target that reads whole files: as large as the real files get (the
# largest levels, a level's checkpoint, a profile holding four players' saved games), so that a
# run tries them and not only what the small seeds grow to. The others take libFuzzer's default.
max_len() {
  case $1 in
    LevelFileFuzzer|LevelCheckpointFuzzer|TileGridLayerFuzzer|LevelPlayFuzzer|GameScreenFuzzer) echo 4194304 ;;
    ProfilePayloadFuzzer|ProfileContainerFuzzer) echo 2097152 ;;
    *) echo 0 ;;
  esac
}
# A level as large as the largest real ones (a 600 x 400 grid, 20,000 objects) takes a quarter of
# a minute through the level targets in this build: their inputs get a minute before they count
# as hung, the others ten seconds.
timeout_of() {
  case $1 in
    LevelFileFuzzer|LevelCheckpointFuzzer|TileGridLayerFuzzer|LevelPlayFuzzer|GameScreenFuzzer) echo 60 ;;
    *) echo 10 ;;
  esac
}
failed=0
pids=()
for t in "${targets[@]}"; do
  if [ "${FUZZ_CORPUS:-}" = keep ]; then
    work="$root/$build/fuzz-corpus/$t"
    mkdir -p "$work"
    temporary=
  else
    work=$(mktemp -d)
    temporary=$work
  fi
  [ -d "$root/tests/fuzz/corpus/$t" ] && cp -rn "$root/tests/fuzz/corpus/$t/." "$work/"
  [ -d "$root/$build/fuzz-seeds/$t" ] && cp -r "$root/$build/fuzz-seeds/$t/." "$work/"
  length=()
  [ "$(max_len "$t")" != 0 ] && length=(-max_len="$(max_len "$t")")
  log=$(mktemp)
  (
    # The targets log every rejected input; only the end of the output is kept.
    if "$root/$build/tests/fuzz/$t" -max_total_time="$seconds" -timeout="$(timeout_of "$t")" -rss_limit_mb=2048 "${length[@]}" \
         -print_final_stats=0 -artifact_prefix="$artifacts/$t-" "$work" 2>&1 | tail -n 80 > "$log"; then
      echo "fuzz $t: ok ($(grep -a -o 'Done [0-9]* runs' "$log" | tail -n 1))"
      status=0
    else
      echo "fuzz $t: FAILED (inputs kept in $artifacts)"; cat "$log"
      status=1
    fi
    rm -f "$log"
    [ -n "$temporary" ] && rm -rf "$temporary"
    exit $status
  ) &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || failed=1; done
exit $failed
