#!/usr/bin/env bash
# Builds the Debian package twice from the commit at HEAD with dpkg-buildpackage, in two fresh
# clones at paths of different lengths, one under umask 022 and one under umask 077 in another
# time zone, and fails unless every .deb of the one is byte-identical to the same .deb of the
# other. On a difference it lists the package members and the files that differ, so the cause
# can be found without further tools. With a folder given, the first build's results (.changes,
# .dsc, .deb ...) are copied there, for tests/lint_package.sh.
# Usage: tests/reproducible_package.sh [RESULTS_FOLDER]
#   (uses git, dpkg-buildpackage, cmp, dpkg-deb and ar)
set -euo pipefail

results=${1:-}
# shellcheck source=tests/twin_builds.sh
source "$(dirname "${BASH_SOURCE[0]}")/twin_builds.sh"

# The source and binary packages land in each clone's parent. Each build runs as many jobs as
# the machine has CPUs (-jauto), its test suite included.
twin_builds reproducible_package dpkg-buildpackage -us -uc -jauto

first_dir=$(dirname "$first")
second_dir=$(dirname "$second")
debs=()
for deb in "$first_dir"/*.deb; do debs+=("$(basename "$deb")"); done
[ -f "$first_dir/${debs[0]}" ] || { echo "reproducible_package: no .deb in $first_dir" >&2; exit 1; }

if [ -n "$results" ]; then
  rm -rf "$results"
  mkdir -p "$results"
  cp "$first_dir"/*.changes "$first_dir"/*.buildinfo "$first_dir"/*.dsc "$first_dir"/*.tar.* \
     "$first_dir"/*.deb "$results"/
fi

differ=()
for deb in "${debs[@]}"; do
  if [ ! -f "$second_dir/$deb" ]; then
    echo "reproducible_package: the second build made no $deb" >&2
    exit 1
  fi
  cmp -s "$first_dir/$deb" "$second_dir/$deb" || differ+=("$deb")
done
if ((${#differ[@]} == 0)); then
  for deb in "${debs[@]}"; do
    echo "reproducible_package: two builds of ${commit:0:12} (umask 022 and 077) are identical:" \
         "$(sha256sum <"$first_dir/$deb" | cut -c1-16)... $deb"
  done
  exit 0
fi

for deb in "${differ[@]}"; do
  echo "reproducible_package: two builds of ${commit:0:12} differ: $deb" >&2
  cmp "$first_dir/$deb" "$second_dir/$deb" >&2 || true
  for side in first second; do
    package="$(dirname "${!side}")/$deb"
    mkdir -p "$work/$side/$deb/ar" "$work/$side/$deb/tree"
    (cd "$work/$side/$deb/ar" && ar x "$package")
    dpkg-deb -R "$package" "$work/$side/$deb/tree"
    dpkg-deb -c "$package" >"$work/$side/$deb/members"
  done
  echo "-- ar members that differ:" >&2
  (cd "$work/first/$deb/ar" && for member in *; do
    cmp -s "$member" "$work/second/$deb/ar/$member" || echo "   $member" >&2
  done)
  echo "-- data members (mode, owner, size, time, name) that differ:" >&2
  diff "$work/first/$deb/members" "$work/second/$deb/members" >&2 || true
  echo "-- files whose content differs:" >&2
  diff -rq "$work/first/$deb/tree" "$work/second/$deb/tree" >&2 || true
done
echo "Hint: a build path in the binary shows with strings; a time with tar tv --full-time." >&2
exit 1
