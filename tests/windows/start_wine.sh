#!/usr/bin/env bash
# Starts a persistent Wine server for WINEPREFIX and makes the prefix.
#   start_wine.sh WINESERVER WINE
# The server is cut off from this script's output: a test whose output pipe
# the server held open would not end until the server did.
set -euo pipefail
wineserver=$1
wine=$2
mkdir -p "$WINEPREFIX"
"$wineserver" --persistent </dev/null >/dev/null 2>&1
"$wine" wineboot --init </dev/null >/dev/null 2>&1
