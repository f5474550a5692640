#!/usr/bin/env bash
# Builds the Windows ZIP twice from the commit at HEAD, in two fresh clones at paths of different
# lengths, one under umask 022 and one under umask 077 in another time zone, and fails unless
# the two ZIPs are byte-identical. Then checks the date the ZIP's entries default to: the commit's time in a
# clone, and the top debian/changelog entry's date in a tree without git history, even one
# unpacked inside another repository. The test suite is left out of these builds: the windows
# workflow runs it.
# Usage: tests/reproducible_zip.sh   (uses git, cmake with the MinGW-w64 toolchain, zip, cmp)
set -euo pipefail

# shellcheck source=tests/twin_builds.sh
source "$(dirname "${BASH_SOURCE[0]}")/twin_builds.sh"
unset SOURCE_DATE_EPOCH

build_zip() {
  cmake --preset windows -DTAVO_BUILD_TESTS=OFF && cmake --build --preset windows &&
    cpack --preset windows
}
twin_builds reproducible_zip build_zip

zips=("$first"/build/windows/*.zip)
name=$(basename "${zips[0]}")
[ -f "$first/build/windows/$name" ] || { echo "reproducible_zip: no ZIP in $first/build/windows" >&2; exit 1; }
if ! cmp "$first/build/windows/$name" "$second/build/windows/$name" >&2; then
  echo "reproducible_zip: two builds of ${commit:0:12} differ: $name" >&2
  for side in first second; do
    echo "-- ${!side}:" >&2
    zipinfo -v "${!side}/build/windows/$name" >"$work/$side.entries" 2>&1 || true
  done
  diff "$work/first.entries" "$work/second.entries" >&2 || true
  exit 1
fi
echo "reproducible_zip: two builds of ${commit:0:12} (umask 022 and 077) are identical:" \
     "$(sha256sum <"$first/build/windows/$name" | cut -c1-16)... $name"

# The default date, read by the same script that cpack runs.
date_of() { cmake -DTAVO_SOURCE_DIR="$1" -P "$1/packaging/source_date_epoch.cmake"; }
expect_date() {
  local tree=$1 expected=$2 what=$3 found
  found=$(date_of "$tree")
  if [ "$found" != "$expected" ]; then
    echo "reproducible_zip: in $what the ZIP is dated $found, not $expected" >&2
    exit 1
  fi
}
expect_date "$first" "$(git -C "$first" log -1 --format=%ct)" "a clone"
changelog_date=$(dpkg-parsechangelog -l "$first/debian/changelog" -S Timestamp)
mkdir -p "$work/export" "$work/repository/export"
git -C "$repo" archive "$commit" | tar -x -C "$work/export"
expect_date "$work/export" "$changelog_date" "an unpacked archive"
git init -q "$work/repository"
git -C "$repo" archive "$commit" | tar -x -C "$work/repository/export"
expect_date "$work/repository/export" "$changelog_date" "an archive unpacked inside a repository"
echo "reproducible_zip: entries dated by the last commit in a clone, by debian/changelog without history"
