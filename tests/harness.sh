# shellcheck shell=bash
# shellcheck disable=SC2154  # $check_name is the sourcing script's
# What the shell checks share: a check that sources this runs one named
# check, $check_name, and ends with exit status 0 when it passes, 1 when it
# fails (fail) and 77 when a tool it needs is not installed (need), which
# CTest reports as skipped (each such test has SKIP_RETURN_CODE 77), and so
# does a refusal of it (refused); and it reads tools' output in the C
# locale.

# What the checks read of a tool's output is read in the C locale, whatever
# the user's: tar, dpkg-deb, readelf and the rest translate their words.
export LC_ALL=C

fail() {
  echo "FAIL ($check_name): $*" >&2
  exit 1
}

# Skips the check when a tool it needs is not installed: that says nothing
# of what it checks. With FIFTEEN_E2E_REQUIRE_TOOLS set, as CI sets it, a
# missing tool fails it.
readonly skipped=77
need() {
  local tool
  for tool in "$@"; do
    if ! type -P "$tool" >/dev/null; then
      [[ -z ${FIFTEEN_E2E_REQUIRE_TOOLS:-} ]] || fail "needs $tool, which is not installed"
      echo "SKIP ($check_name): needs $tool, which is not installed"
      exit "$skipped"
    fi
  done
}

# Passes only when the check, handed what it exists to refuse, fails saying
# why: its output matches REASON, an extended regular expression. A check
# that skips for want of a tool skips this too, unless
# FIFTEEN_E2E_REQUIRE_TOOLS is set, where a check fails instead for want of
# one, and a skip is no refusal.
#   refused REASON CHECK...
refused() {
  local reason=$1 status=0 output said
  shift
  output=$("$@" 2>&1) || status=$?
  ((status != 0)) || fail "the check passed what it must refuse: $*"$'\n'"$output"
  if ((status == skipped)) && [[ -z ${FIFTEEN_E2E_REQUIRE_TOOLS:-} ]]; then
    echo "$output"
    exit "$skipped"
  fi
  # As one line: CMake folds a long message.
  said=$(tr -s ' \n' '  ' <<<"$output")
  grep -E -q -- "$reason" <<<"$said" ||
    fail "the check failed, but without saying /$reason/: $*"$'\n'"$output"
  echo "refused, as it must be: $(grep -E -o -- ".{0,60}$reason.{0,60}" <<<"$said" | head -n 1)"
}
