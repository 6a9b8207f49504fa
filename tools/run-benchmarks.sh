#!/usr/bin/env bash
# Runs every benchmark program of the build folder, one after another.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
for src in "$root"/bench/*.cpp; do
  name=$(basename "$src" .cpp)
  echo "== $name"
  "$root/$build/bench/$name"
done
