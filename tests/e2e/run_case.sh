#!/usr/bin/env bash
# Starts the built program the way a shell or another process would, in one
# situation, and checks what it wrote and how it ended.
#
#   run_case.sh CASE COMMAND [ARG...]
#   run_case.sh tools TOOL...
#   run_case.sh tools_of CASE... -- COMMAND [ARG...]
#
# COMMAND [ARG...] starts the program: its path, or an emulator and the path.
# The second form only checks that the tools are installed; the third prints
# the tools those cases use with that command, one a line, for
# tests/e2e/CMakeLists.txt to give each a check of its own.
set -euo pipefail

here=$(dirname "$0")
check_name=$1
shift
cases_asked=()
if [[ $check_name == tools_of ]]; then
  while [[ $1 != -- ]]; do
    cases_asked+=("$1")
    shift
  done
  shift
fi
command=("$@")
# shellcheck source=../harness.sh
source "$here/../harness.sh"

# The tools each case uses besides the shell's own, and those of every case:
# the one list of them. A case whose tools are missing skips itself.
declare -A tools_of=(
  [every]="mktemp timeout cmp od head"
  [arguments_ignored]="seq tr"
  [stdin_not_read]="mkfifo"
  [reader_gone]="mkfifo"
  [nonblocking_full_pipe]="python3"
  [console]="python3"
  [one_write_per_line]="basename sed grep cat strace"
  [injected_faults]="cat strace"
  [file_size_limit]="prlimit stat cp"
)
under_qemu() {
  [[ $(basename "${command[0]}") == qemu-* ]]
}
if under_qemu; then
  # qemu itself logs the program's system calls.
  tools_of[one_write_per_line]="basename sed grep cat"
fi

# The tools of every case and of the cases named, each once.
tools_of_cases() {
  local case_name listed
  for case_name in every "$@"; do
    read -ra listed <<<"${tools_of[$case_name]:-}"
    if ((${#listed[@]} > 0)); then
      printf '%s\n' "${listed[@]}"
    fi
  done | sort -u
}

if [[ $check_name == tools_of ]]; then
  tools_of_cases "${cases_asked[@]}"
  exit 0
elif [[ $check_name != tools ]]; then
  mapfile -t case_tools < <(tools_of_cases "$check_name")
  need "${case_tools[@]}"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$work/out
err=$work/err
printf '15\n15\n' >"$work/expected"

# Runs the program with the given arguments, its standard error to $err; the
# caller adds the other redirections. Sets $status. A command in $wrapper, if
# any, starts the program (and only the program) in its place.
wrapper=()
run() {
  status=0
  timeout 60 "${wrapper[@]}" "${command[@]}" "$@" 2>"$err" || status=$?
  if ((status == 124)); then
    fail "did not end within 60 s"
  fi
}

expect_clean_end() {
  # What was written to standard error goes with a bad status too: under an
  # emulator it is where the emulator says why it failed.
  ((status == 0)) || fail "exit status $status; standard error: [$(head -c 500 "$err")]"
  [[ ! -s $err ]] || fail "wrote to standard error: $(head -c 500 "$err")"
}

expect_output() {
  cmp -s "$out" "$work/expected" ||
    fail "standard output was [$(od -An -tx1 "$out")], not [$(od -An -tx1 "$work/expected")]"
}

tools() {
  need "${command[@]}"
}

stdout_to_file() {
  run >"$out"
  expect_clean_end
  expect_output
}

arguments_ignored() {
  local -a many
  mapfile -t many < <(seq 1 500)
  local -a lists=(
    "--help"
    "-h --version /?"
    "15"
    "*"
  )
  for list in "${lists[@]}"; do
    read -ra words <<<"$list"
    run "${words[@]}" >"$out"
    expect_clean_end
    expect_output
  done
  run "" " " $'line\nbreak' "ünïcödé" "$(head -c 4000 /dev/zero | tr '\0' x)" >"$out"
  expect_clean_end
  expect_output
  run "${many[@]}" >"$out"
  expect_clean_end
  expect_output
}

stdin_not_read() {
  # A pipe whose writer stays open and never writes: reading it would block.
  mkfifo "$work/stdin"
  exec 3<>"$work/stdin"
  run <&3 >"$out"
  exec 3<&-
  expect_clean_end
  expect_output

  run <&- >"$out"
  expect_clean_end
  expect_output
}

stdout_closed() {
  run >&-
  expect_clean_end
}

reader_gone() {
  # A pipe whose only reader is closed before the program starts.
  mkfifo "$work/pipe"
  exec 4<>"$work/pipe"
  exec 5>"$work/pipe"
  exec 4<&-
  run >&5
  exec 5>&-
  expect_clean_end
}

stdout_full() {
  run >/dev/full
  expect_clean_end
}

# Starts the program through start.py in the given way, which a shell cannot
# set up, and checks what arrived and how the program ended.
expect_two_lines_started_by() {
  status=0
  python3 "$here/start.py" "$1" "$out" "$err" "${command[@]}" || status=$?
  expect_clean_end
  expect_output
}

# Standard output a file at the process's file-size limit: a new file with
# the limit at 0, and a file already at its limit opened for appending. The
# write fails with EFBIG, and the signal that comes with it must not end the
# program.
file_size_limit() {
  wrapper=(prlimit --fsize=0 --)
  run >"$out"
  expect_clean_end
  [[ ! -s $out ]] || fail "the file holds [$(od -An -tx1 "$out")], not nothing"

  printf 'earlier\n' >"$work/earlier"
  cp "$work/earlier" "$out"
  wrapper=(prlimit --fsize="$(stat -c %s "$out")" --)
  run >>"$out"
  expect_clean_end
  cmp -s "$out" "$work/earlier" || fail "the file became [$(od -An -tx1 "$out")]"
}

# Standard output a pipe in non-blocking mode, as a parent's event loop may
# leave the pipe it shares with its child, and full when the program starts;
# it is drained after a pause.
nonblocking_full_pipe() {
  expect_two_lines_started_by nonblocking-full-pipe
}

# Standard input and output a terminal that never types.
console() {
  expect_two_lines_started_by console
}

# Starts the program under strace with the given options, as run does, its
# trace in $work/trace. LeakSanitizer, in a sanitizer build, cannot run under
# a tracer, so it is turned off here.
run_traced() {
  wrapper=(env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    strace -qq -a 0 -o "$work/trace" -e signal=none "$@")
  run >"$out"
  wrapper=()
}

one_write_per_line() {
  # Every write(2) the process makes to standard output: under qemu-user as
  # qemu logs the emulated program's system calls, natively as strace
  # reports them (a sanitizer runtime makes writes of its own elsewhere).
  local writes expected_writes
  if under_qemu; then
    command=("${command[0]}" -D "$work/trace" -strace "${command[@]:1}")
    run >"$out"
    writes=$(sed -En 's/^[0-9]+ (write\(1,)0x[0-9a-f]+,/\1BYTES,/p' "$work/trace")
    expected_writes=$(printf '%s\n' 'write(1,BYTES,3) = 3' 'write(1,BYTES,3) = 3')
  else
    run_traced -e trace=write
    writes=$(grep '^write(1,' "$work/trace")
    expected_writes=$(printf '%s\n' 'write(1, "15\n", 3) = 3' 'write(1, "15\n", 3) = 3')
  fi
  expect_clean_end
  expect_output
  [[ $writes == "$expected_writes" ]] || fail "the process's writes were: $(cat "$work/trace")"
}

# Each way a write can fail, made to happen by strace at the first line, the
# second or both: the program must end as always, with exactly the lines
# that no failure took.
injected_faults() {
  # Each row: how many lines must arrive, then strace's options. With -P, a
  # row's calls are those on standard output (the file $out) alone, and
  # `when` counts only those: a sanitizer runtime makes writes of its own.
  # An interrupted or would-block write is tried again, so the first line's
  # second attempt is the second call.
  local file="-P $out"
  local -a rows=(
    "2 $file -e inject=write:error=EINTR:when=1"
    "2 $file -e inject=write:error=EINTR:when=2"
    "2 $file -e inject=write:error=EINTR:when=1+2"
    "2 $file -e inject=write:error=EAGAIN:when=1"
    "2 $file -e inject=write:error=EAGAIN:when=2"
    "2 $file -e inject=write:error=EAGAIN:when=1+2"
    "1 $file -e inject=write:retval=0:when=1"
    "1 $file -e inject=write:retval=0:when=2"
    "2 $file -e inject=write:error=EAGAIN:when=1 -e inject=poll,ppoll:error=EINTR:when=1"
    "1 $file -e inject=write:error=EAGAIN:when=1 -e inject=poll,ppoll:error=ENOMEM:when=1"
    "2 -e inject=rt_sigprocmask:error=EINVAL:when=1"
    "2 -e inject=rt_sigprocmask:error=EINVAL:when=1+"
  )
  local error
  for error in EIO ENOSPC EPIPE EFBIG EBADF; do
    rows+=("1 $file -e inject=write:error=$error:when=1"
      "1 $file -e inject=write:error=$error:when=2"
      "0 $file -e inject=write:error=$error:when=1+")
  done

  local row lines
  local -a options
  for row in "${rows[@]}"; do
    read -r lines <<<"${row%% *}"
    read -ra options <<<"${row#* }"
    : >"$out"
    run_traced -e trace=write,poll,ppoll,rt_sigprocmask "${options[@]}"
    ((status == 0)) || fail "${options[*]}: exit status $status"
    [[ ! -s $err ]] || fail "${options[*]}: wrote to standard error: $(head -c 500 "$err")"
    cmp -s "$out" <(head -c $((3 * lines)) "$work/expected") ||
      fail "${options[*]}: standard output was [$(od -An -tx1 "$out")], not $lines lines;" \
        "the trace: $(cat "$work/trace")"
  done
}

"$check_name"
