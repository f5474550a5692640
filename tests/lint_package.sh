#!/usr/bin/env bash
# Runs lintian on each .changes file given (so on the source package and every binary package it
# lists), pedantic and informational tags shown, and fails on any error, warning or informational
# tag that the package does not override with a reason.
# Usage: tests/lint_package.sh <package.changes>...
set -euo pipefail

if (($# == 0)); then
  echo "usage: $0 <package.changes>..." >&2
  exit 2
fi
for changes in "$@"; do
  [ -f "$changes" ] || { echo "lint_package: no such file: $changes" >&2; exit 2; }
  case "$changes" in
    *.changes) ;;
    *) echo "lint_package: not a .changes file: $changes" >&2; exit 2 ;;
  esac
done
# lintian warns on standard error when run as root, which CI does; the tags go to standard output.
lintian --display-info --pedantic --fail-on error,warning,info "$@"
echo "lint_package: lintian found nothing to report in $*"
