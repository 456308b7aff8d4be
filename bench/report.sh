#!/usr/bin/env bash
# Runs whole processes, the program and reference programs, and prints one
# table: instructions executed (callgrind), median wall time (hyperfine),
# peak memory and file size, each against the floor.
#
#   report.sh LABEL=PROGRAM...    the second one is the floor
#
# Each program must write exactly "15\n15\n". BENCH_RUNS sets how many timed
# runs each program gets (5000 by default).
set -euo pipefail

runs=${BENCH_RUNS:-5000}
labels=()
programs=()
for arg; do
  labels+=("${arg%%=*}")
  programs+=("${arg#*=}")
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '15\n15\n' >"$work/expected"

for program in "${programs[@]}"; do
  "$program" >"$work/out"
  cmp -s "$work/out" "$work/expected" || { echo "$program does not write 15 and 15" >&2; exit 1; }
done

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" 2>&1 >/dev/null |
    sed -n 's/^==[0-9]*== Collected : //p'
}

# The least of five runs' peak resident set, in KiB.
peak_memory() {
  for _ in 1 2 3 4 5; do
    /usr/bin/time -f %M "$1" 2>&1 >/dev/null
  done | sort -n | head -n 1
}

# Wall time drifts on a shared machine over the seconds one program's runs
# take, so the runs come in rounds, each with every program in a new order,
# and a program's time is the median of its rounds' medians. Hyperfine's
# warnings about outliers are about the machine, not the programs.
rounds=10
for ((round = 0; round < rounds; ++round)); do
  order=()
  for i in "${!programs[@]}"; do
    order+=("${programs[$(((i + round) % ${#programs[@]}))]}")
  done
  hyperfine -N --style none --warmup 100 --runs "$((runs / rounds))" \
    --export-csv "$work/times.csv" "${order[@]}" >"$work/hyperfine.log" 2>&1 ||
    { cat "$work/hyperfine.log" >&2; exit 1; }
  awk -F, 'NR > 1 { print $1 "\t" $4 }' "$work/times.csv" >>"$work/medians"
done

median_time() {
  awk -F '\t' -v program="$1" '$1 == program { print $2 }' "$work/medians" |
    sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

for i in "${!programs[@]}"; do
  program=${programs[$i]}
  median=$(median_time "$program")
  printf '%s\t%s\t%s\t%s\t%s\n' "${labels[$i]}" "$(instructions "$program")" "$median" \
    "$(peak_memory "$program")" "$(stat -c %s "$program")"
done >"$work/rows"

printf '%s, %s cores, %s; environment of %s variables (the C library reads it at start-up)\n\n' \
  "$(date -u +%Y-%m-%d)" "$(nproc)" \
  "$(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -n 1)" "$(env | wc -l)"
awk -F '\t' '
  NR == 2 { floor_instructions = $2; floor_time = $3 }
  { rows[NR] = $0 }
  END {
    print "| program | instructions | vs floor | median wall time | vs floor | peak memory | file size |"
    print "| --- | ---: | ---: | ---: | ---: | ---: | ---: |"
    for (i = 1; i <= NR; ++i) {
      split(rows[i], f, "\t")
      printf "| %s | %d | %.3f | %.0f us | %.2f | %d KiB | %d KiB |\n",
        f[1], f[2], f[2] / floor_instructions, f[3] * 1e6, f[3] / floor_time, f[4], f[5] / 1024
    }
  }' "$work/rows"
