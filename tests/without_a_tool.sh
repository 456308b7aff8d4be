#!/usr/bin/env bash
# Runs tests of a tree as CTest runs them, but with a tool missing from
# PATH: each must skip, ending with its SKIP_RETURN_CODE, and fail instead
# with FIFTEEN_E2E_REQUIRE_TOOLS=1. Run on a check and its refusal, or an
# end-to-end case and its tool's own check, it shows that both follow the
# tool, as every test that needs one must.
#
#   without_a_tool.sh TREE TOOL TEST... [-- TOOL TEST...]...
set -euo pipefail

check_name=without_a_tool
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
need /usr/bin/python3 ctest
tree=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs the test, as `without_tool NAME SKIP_RETURN_CODE FOLDER
# [VARIABLE=VALUE...] -- COMMAND...` gives it, in its folder and environment,
# with PATH a folder of links to every program on this PATH but $tool.
without_tool() {
  local name=$1 skip=$2 folder=$3 settings=() required status
  shift 3
  while [[ $1 != -- ]]; do
    settings+=("$1")
    shift
  done
  shift
  [[ $skip != none ]] || fail "$name would fail, not skip, for want of $tool: it has no SKIP_RETURN_CODE"
  for required in "" 1; do
    status=0
    (cd "$folder" && env -u FIFTEEN_E2E_REQUIRE_TOOLS "${settings[@]}" PATH="$work/$tool" \
      FIFTEEN_E2E_REQUIRE_TOOLS="$required" "$@") >"$work/output" 2>&1 || status=$?
    if [[ -z $required ]] && ((status != skip)); then
      fail "$name ended with status $status, not $skip, without $tool:"$'\n'"$(<"$work/output")"
    elif [[ -n $required ]] && ((status == 0 || status == skip)); then
      fail "$name ended with status $status without $tool, though FIFTEEN_E2E_REQUIRE_TOOLS=1:" \
        $'\n'"$(<"$work/output")"
    fi
  done
  echo "$name skips without $tool, and fails so with FIFTEEN_E2E_REQUIRE_TOOLS=1"
}

# The tests named, as CTest's listing of the tree gives them: each as a
# line that calls without_tool.
ctest --test-dir "$tree" --show-only=json-v1 >"$work/tests.json"
commands() {
  /usr/bin/python3 - "$work/tests.json" "$@" <<'COMMANDS'
import json, shlex, sys
listing, *names = sys.argv[1:]
tests = {t["name"]: t for t in json.load(open(listing))["tests"]}
for name in names:
    if name not in tests:
        sys.exit(f"FAIL (without_a_tool): the tree has no test {name}")
    properties = {p["name"]: p["value"] for p in tests[name].get("properties", [])}
    words = ["without_tool", name, str(properties.get("SKIP_RETURN_CODE", "none")),
             properties.get("WORKING_DIRECTORY", "."), *properties.get("ENVIRONMENT", []), "--",
             *tests[name]["command"]]
    print(shlex.join(words))
COMMANDS
}

while (($# > 0)); do
  tool=$1 names=()
  shift
  while (($# > 0)) && [[ $1 != -- ]]; do
    names+=("$1")
    shift
  done
  (($# == 0)) || shift
  # The first of each name on PATH, as a search of it finds them.
  declare -A found=([$tool]=1)
  links=()
  IFS=: read -ra folders <<<"$PATH"
  for folder in "${folders[@]}"; do
    for program in "$folder"/*; do
      [[ -x $program && ! -d $program && -z ${found[${program##*/}]:-} ]] || continue
      found[${program##*/}]=1
      links+=("$program")
    done
  done
  mkdir "$work/$tool"
  ln -s -t "$work/$tool" "${links[@]}"
  commands "${names[@]}" >"$work/commands"
  # shellcheck source=/dev/null
  source "$work/commands"
  unset found
done
