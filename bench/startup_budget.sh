#!/usr/bin/env bash
# Fails when the program's start-up grows past its budget against the floor,
# a static C program making the same two writes and nothing else, linked with
# the same C library (musl):
#   - instructions: at most MAX_EXTRA more than the floor, both counted by
#     callgrind over the whole process in the same empty environment and
#     under the same name (the C library's start-up walks the environment
#     and the arguments, so their size moves both counts alike: the
#     difference stays, the ratio does not);
#   - file size: at most MAX_PERCENT of the floor's, both stripped, as the
#     packages ship them (the release tree's size budget);
#   - and more of both than the floor, which does less than the program.
# Counts, not timings: the same programs give the same answer on a loaded
# machine.
#
#   startup_budget.sh PROGRAM FLOOR MAX_PERCENT
set -euo pipefail
export LC_ALL=C  # awk's decimal point, and strip's words

readonly MAX_EXTRA=600
program=$1
floor=$2
MAX_SIZE_RATIO=$(awk -v percent="$3" 'BEGIN { printf "%.2f", percent / 100 }')
readonly MAX_SIZE_RATIO

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each program is counted as the same file name, so that both start with
# the same arguments: their length moves the start-up's stack, and with it
# the count, by some tens of instructions.
instructions() {
  local count
  cp "$1" "$work/start"
  count=$(env -i valgrind --tool=callgrind --callgrind-out-file=/dev/null "$work/start" 2>&1 >/dev/null |
    sed -n 's/^==[0-9]*== Collected : //p')
  [[ $count =~ ^[0-9]+$ ]] || { echo "callgrind gave no count for $1" >&2; exit 1; }
  echo "$count"
}

program_count=$(instructions "$program")
floor_count=$(instructions "$floor")
extra=$((program_count - floor_count))
stripped_size() {
  strip -o "$work/stripped" "$1"
  stat -c %s "$work/stripped"
}

program_size=$(stripped_size "$program")
floor_size=$(stripped_size "$floor")
ratio=$(awk -v a="$program_size" -v b="$floor_size" 'BEGIN { printf "%.3f", a / b }')

printf 'instructions: program %d, floor %d, %d more (budget %d)\n' \
  "$program_count" "$floor_count" "$extra" "$MAX_EXTRA"
printf 'file size, stripped: program %d bytes, floor %d bytes, %s times (budget %s)\n' \
  "$program_size" "$floor_size" "$ratio" "$MAX_SIZE_RATIO"

status=0
# The program does all the floor does and more: if it is not larger and
# slower to start, what was counted is not the program and its floor.
if ((extra <= 0 || program_size <= floor_size)); then
  echo "the program runs no more instructions than the floor, or is no larger: it is not" \
    "the program, or the floor is not the floor" >&2
  status=1
fi
if ((extra > MAX_EXTRA)); then
  echo "the program runs $extra instructions more than the floor, over the budget of $MAX_EXTRA" >&2
  status=1
fi
if awk -v r="$ratio" -v max="$MAX_SIZE_RATIO" 'BEGIN { exit !(r > max) }'; then
  echo "the program's stripped file is $ratio times the floor's, over the budget of $MAX_SIZE_RATIO" >&2
  status=1
fi
exit "$status"
