#!/usr/bin/env bash
# Runs commands one after another, each a phase with a name, and ends with the time each took:
# wall time, and the CPU time (user + system) of every process it ran. Stops at the first phase
# that fails, still printing the times so far, and exits with its status.
#
#   time-phases.sh NAME COMMAND [NAME COMMAND ...]
#
# A COMMAND is a line for bash.
set -uo pipefail
[ $(($# % 2)) -eq 0 ] || { echo "time-phases.sh: NAME COMMAND pairs expected" >&2; exit 2; }
names=()
walls=()
cpus=()
status=0
report() {
  echo
  echo "Phase times (wall; CPU = user + system of all its processes):"
  local i wall_total=0 cpu_total=0
  for i in "${!names[@]}"; do
    printf '  %-18s %8.1f s wall  %9.1f s CPU\n' "${names[$i]}" "${walls[$i]}" "${cpus[$i]}"
    wall_total=$(awk -v a="$wall_total" -v b="${walls[$i]}" 'BEGIN { print a + b }')
    cpu_total=$(awk -v a="$cpu_total" -v b="${cpus[$i]}" 'BEGIN { print a + b }')
  done
  printf '  %-18s %8.1f s wall  %9.1f s CPU\n' "total" "$wall_total" "$cpu_total"
}
exec 3>&2
while [ $# -gt 0 ]; do
  name=$1
  command=$2
  shift 2
  times_file=$(mktemp)
  # bash's time reports the phase's wall time and its processes' user and system time; the
  # phase's own error output goes on to ours.
  TIMEFORMAT='%R %U %S'
  { time bash -c "$command" 2>&3; } 2>"$times_file"
  status=$?
  read -r wall user system < <(tail -n 1 "$times_file")
  rm -f "$times_file"
  names+=("$name")
  walls+=("$wall")
  cpus+=("$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')")
  if [ $status -ne 0 ]; then
    report
    echo "  ($name failed)"
    exit $status
  fi
done
report
