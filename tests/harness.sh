# shellcheck shell=bash
# shellcheck disable=SC2154  # $check_name is the sourcing script's
# What the shell checks share: a check that sources this runs one named
# check, $check_name, and ends with exit status 0 when it passes, 1 when it
# fails (fail) and 77 when a tool it needs is not installed (need), which
# CTest reports as skipped (each such test has SKIP_RETURN_CODE 77), and so
# does the check's refusal (refusals.sh); and it reads tools' output in the
# C locale.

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
