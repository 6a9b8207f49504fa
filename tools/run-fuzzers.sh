#!/usr/bin/env bash
# Runs every fuzz target in the build folder for a bounded time on a copy of its seed corpus.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-20}
root=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
targets=()
for src in "$root"/tests/fuzz/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
[ ${#targets[@]} -eq 0 ] && { echo "no fuzz targets"; exit 0; }
failed=0
pids=()
for t in "${targets[@]}"; do
  work=$(mktemp -d)
  [ -d "$root/tests/fuzz/corpus/$t" ] && cp -r "$root/tests/fuzz/corpus/$t/." "$work/"
  (
    cd "$work"
    if "$root/$build/tests/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
         -print_final_stats=0 "$work" > "$work.log" 2>&1; then
      echo "fuzz $t: ok ($(grep -c . "$work.log") lines of log)"
    else
      echo "fuzz $t: FAILED"; tail -n 60 "$work.log"; exit 1
    fi
  ) &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || failed=1; done
exit $failed
