# Sourced by the reproducibility checks: builds the commit at HEAD twice, side by side, in two
# fresh clones at paths of different lengths, one under umask 022 and one under umask 077 in a
# time zone 14 hours ahead, so that a build path, a build time, a local time or a file mode that
# reaches what is built shows as a difference.
# Sets `repo`, `commit` and `work` (removed on exit); twin_builds LABEL COMMAND... runs COMMAND
# in each clone, its output in the clone's .log, and sets `first` and `second` to the clones.

repo=$(git -C "$(dirname "${BASH_SOURCE[0]}")" rev-parse --show-toplevel)
commit=$(git -C "$repo" rev-parse HEAD)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Clones the commit into <folder> and runs the command there under <umask>.
build_in() {
  local label=$1 folder=$2 mask=$3
  shift 3
  mkdir -p "$(dirname "$folder")"
  git clone -q --shared --no-checkout "$repo" "$folder"
  git -C "$folder" checkout -q --detach "$commit"
  if ! (umask "$mask" && cd "$folder" && "$@") >"$folder.log" 2>&1; then
    echo "$label: the build in $folder (umask $mask) failed:" >&2
    tail -n 30 "$folder.log" >&2
    return 1
  fi
}

twin_builds() {
  local label=$1 first_job second_job status=0
  shift
  first=$work/one/tavo
  second=$work/second-build/src/tavo-copy
  # The second starts 5 s later, so that a time of the build shows too.
  build_in "$label" "$first" 022 "$@" & first_job=$!
  sleep 5
  TZ=XYZ-14 build_in "$label" "$second" 077 "$@" & second_job=$!
  wait "$first_job" || status=1
  wait "$second_job" || status=1
  return "$status"
}
