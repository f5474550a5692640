#!/usr/bin/env bash
# Builds the Debian package twice from the commit at HEAD, in two fresh clones at different paths,
# and fails unless the two .deb files are byte-identical. On a difference it lists the package
# members and the files that differ, so the cause can be found without further tools.
# Usage: tests/reproducible_package.sh   (uses git, cmake, cmp, dpkg-deb and ar)
set -euo pipefail

repo=$(git -C "$(dirname "${BASH_SOURCE[0]}")" rev-parse --show-toplevel)
commit=$(git -C "$repo" rev-parse HEAD)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Clones the commit into <folder> and builds the package there; prints the .deb's path.
build_package() {
  local folder=$1
  git clone -q --shared --no-checkout "$repo" "$folder"
  git -C "$folder" checkout -q --detach "$commit"
  if ! (cd "$folder" && cmake --workflow --preset package) >"$folder.log" 2>&1; then
    echo "reproducible_package: the package build in $folder failed:" >&2
    tail -n 30 "$folder.log" >&2
    exit 1
  fi
  local debs=("$folder"/build/package/*.deb)
  [ -f "${debs[0]}" ] || { echo "reproducible_package: no .deb in $folder/build/package" >&2; exit 1; }
  printf '%s\n' "${debs[0]}"
}

# Two paths of different lengths, so that a build path that reaches the package shows.
first=$(build_package "$work/one/tavo")
second=$(build_package "$work/second-build/src/tavo-copy")

if cmp -s "$first" "$second"; then
  echo "reproducible_package: two builds of ${commit:0:12} are identical:" \
       "$(sha256sum <"$first" | cut -c1-16)... $(basename "$first")"
  exit 0
fi

echo "reproducible_package: two builds of ${commit:0:12} differ:" >&2
cmp "$first" "$second" >&2 || true
for side in first second; do
  mkdir -p "$work/$side/ar" "$work/$side/tree"
  (cd "$work/$side/ar" && ar x "${!side}")
  dpkg-deb -R "${!side}" "$work/$side/tree"
  dpkg-deb -c "${!side}" >"$work/$side/members"
done
echo "-- ar members that differ:" >&2
(cd "$work/first/ar" && for member in *; do
  cmp -s "$member" "$work/second/ar/$member" || echo "   $member" >&2
done)
echo "-- data members (mode, owner, size, time, name) that differ:" >&2
diff "$work/first/members" "$work/second/members" >&2 || true
echo "-- files whose content differs:" >&2
diff -rq "$work/first/tree" "$work/second/tree" >&2 || true
echo "Hint: a build path in the binary shows with strings; a time with tar tv --full-time." >&2
exit 1
