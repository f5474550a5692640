#!/usr/bin/env bash
# Runs a Windows program under Wine: tests/wine_run.sh WINE PROGRAM [PARAMETER...], with the
# Wine settings in the environment. On a heavily loaded machine Wine itself now and then ends a
# program as it starts, with status 1 and not a byte of output. No program of this project ends
# so: a test program prints before it fails, and tavo and tavo-view say why they end with
# status 1. Such a run is made once more; a program that fails so twice fails.
set -u
wine=$1
shift
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for attempt in 1 2; do
  "$wine" "$@" >"$scratch/out" 2>"$scratch/err"
  status=$?
  [ "$status" -eq 1 ] && [ ! -s "$scratch/out" ] && [ ! -s "$scratch/err" ] && [ "$attempt" -eq 1 ] ||
    break
  echo "wine_run.sh: $1 ended with status 1 and no output; run once more" >&2
done
cat "$scratch/out"
cat "$scratch/err" >&2
exit "$status"
