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

repo=$(git -C "$(dirname "${BASH_SOURCE[0]}")" rev-parse --show-toplevel)
commit=$(git -C "$repo" rev-parse HEAD)
results=${1:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Clones the commit into <folder> and builds the source and binary packages there under <umask>;
# they land in the folder's parent.
build_package() {
  local folder=$1 mask=$2
  mkdir -p "$(dirname "$folder")"
  git clone -q --shared --no-checkout "$repo" "$folder"
  git -C "$folder" checkout -q --detach "$commit"
  if ! (umask "$mask" && cd "$folder" && dpkg-buildpackage -us -uc -j4) >"$folder.log" 2>&1; then
    echo "reproducible_package: the package build in $folder (umask $mask) failed:" >&2
    tail -n 30 "$folder.log" >&2
    return 1
  fi
}

first=$work/one/tavo
second=$work/second-build/src/tavo-copy
# The two builds run side by side. The second starts 5 s later in a time zone 14 hours ahead,
# so that a time of the build or a local time that reaches the package shows as a difference.
build_package "$first" 022 & first_job=$!
sleep 5
TZ=XYZ-14 build_package "$second" 077 & second_job=$!
status=0
wait "$first_job" || status=1
wait "$second_job" || status=1
((status == 0)) || exit 1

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
