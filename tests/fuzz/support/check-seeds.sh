#!/usr/bin/env bash
# The build's seed check of one fuzz target: runs it once over every seed it starts from (the
# committed ones and those the build made), each in turn, with FUZZ_SEED_CHECK set, so that a
# target whose seeds must load stops at one its reader refuses. Any fault fails the check as well.
# On success the stamp file is touched; on failure the end of the target's output is shown.
#
#   check-seeds.sh <target binary> <stamp file> <seed folder>...
set -uo pipefail
target=$1
stamp=$2
shift 2
shopt -s nullglob
seeds=()
for folder in "$@"; do
  for f in "$folder"/*; do [ -f "$f" ] && seeds+=("$f"); done
done
rm -f "$stamp"
if [ ${#seeds[@]} -gt 0 ]; then
  log=$(mktemp)
  if ! FUZZ_SEED_CHECK=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=intercept_tls_get_addr=0 \
       "$target" -runs=1 "${seeds[@]}" > "$log" 2>&1; then
    echo "seed check of $(basename "$target") failed:"
    tail -n 40 "$log"
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
fi
touch "$stamp"
