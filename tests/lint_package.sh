#!/usr/bin/env bash
# Runs lintian on each .deb given, pedantic and informational tags shown, and fails on any error,
# warning or informational tag that the package does not override with a reason.
# Usage: tests/lint_package.sh <package.deb>...
set -euo pipefail

if (($# == 0)); then
  echo "usage: $0 <package.deb>..." >&2
  exit 2
fi
for package in "$@"; do
  [ -f "$package" ] || { echo "lint_package: no such package: $package" >&2; exit 2; }
done
# lintian warns on standard error when run as root, which CI does; the tags go to standard output.
lintian --display-info --pedantic --fail-on error,warning,info "$@"
echo "lint_package: lintian found nothing to report in $*"
