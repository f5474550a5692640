#!/usr/bin/env bash
# Runs two builds of tavo on the same cases and fails unless they agree byte for byte: the files
# each leaves in its folder, what it writes to standard output and to the console (standard
# error) and its exit status. On the console each system has its own line end and words the
# system's reason for a failure its own way: line ends are compared as LF, the line behind an
# error message as REASON, and the seconds of the end report as S.
# Usage: tests/compare_builds.sh REFERENCE_COMMAND OTHER_COMMAND
#   e.g. tests/compare_builds.sh build/release/tavo "wine64 build/windows/tavo.exe"
# A command may hold words (an emulator and the program); each is run in a scratch folder.
set -euo pipefail
export LC_ALL=C

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
read -r -a reference <<<"$1"
read -r -a other <<<"$2"
# Run from scratch folders, a relative program path would no longer be found.
absolute() { [[ "$1" == */* ]] && echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")" || echo "$1"; }
for i in "${!reference[@]}"; do reference[i]="$(absolute "${reference[i]}")"; done
for i in "${!other[@]}"; do other[i]="$(absolute "${other[i]}")"; done

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# Every case starts from these files.
seed="$scratch/seed"
mkdir -p "$seed/folder"
cp "$root/examples/guide.txt" "$seed/guide.txt"
cp "$root/tests/fixtures/layout_first.txt" "$root/tests/fixtures/layout_second.txt" "$seed/"
printf 'keep\r\n' >"$seed/a.txt"
printf 'short\r\n' >"$seed/b.txt"
printf 'earlier\r\n' >"$seed/log.txt"
for value in $(seq 0 255); do printf "\\$(printf %03o "$value")"; done >"$seed/bytes.bin"

# One case: a name, the file of the case's folder piped to standard input ("" for none), the
# file of that folder standard output appends to (`>>`; "" for a file of its own), then the
# parameters.
run_case() {
  local name="$1" input="$2" append="$3"
  shift 3
  local side command attempt
  for side in reference other; do
    local dir="$scratch/$name/$side"
    if [[ "$side" == reference ]]; then command=("${reference[@]}"); else command=("${other[@]}"); fi
    local status=0
    # An emulator on a loaded machine now and then ends a program as it starts, with status 1
    # and nothing on the console, which tavo never does (status 1 says which input is missing):
    # such a run is made once more, from the case's files as they were.
    for attempt in 1 2; do
      rm -rf "$dir"
      mkdir -p "$dir"
      cp -R "$seed/." "$dir/files"
      status=0
      if [[ -n "$append" ]]; then
        (cd "$dir/files" && "${command[@]}" "$@" <"${input:-/dev/null}" >>"$append" \
          2>"$dir/stderr") || status=$?
      else
        (cd "$dir/files" && "${command[@]}" "$@" <"${input:-/dev/null}" >"$dir/stdout" \
          2>"$dir/stderr") || status=$?
      fi
      [[ "$status" -eq 1 && ! -s "$dir/stderr" && "$attempt" -eq 1 ]] || break
      echo "again: $name ($side ended with status 1 and no console text)"
    done
    echo "$status" >"$dir/status"
    sed -E -i -e 's/\r$//' -e 's/ lines in [ 0-9]+\.[0-9]{2} seconds/ lines in S seconds/' \
      -e '/(not found\.|^Unable to create .*\.|^Disk IO Error\.)$/{n;s/.*/REASON/}' "$dir/stderr"
  done
  if diff -r "$scratch/$name/reference" "$scratch/$name/other" >"$scratch/$name.diff"; then
    echo "same: $name (exit $(cat "$scratch/$name/reference/status"))"
  else
    echo "DIFFERENT: $name"
    cat "$scratch/$name.diff"
    failures=$((failures + 1))
  fi
}

failures=0
run_case guide-defaults "" "" guide.txt guide.out
run_case guide-60-right "" "" guide.txt guide.out /J:60 /T:R
run_case guide-left-margin-8 "" "" guide.txt guide.out /t:l /m:8
run_case guide-outside-255 "" "" guide.txt guide.out /J:255 /M:0 /T:O
run_case guide-unjustified "" "" guide.txt guide.out /J:0
run_case guide-joined-options "" "" guide.txt guide.out "/J: 40" /T: C '/M:$A'
run_case layout-first "" "" layout_first.txt layout_first.out
run_case layout-second "" "" layout_second.txt layout_second.out
run_case all-byte-values "" "" bytes.bin bytes.out /J:30
run_case existing-output-emptied "" "" guide.txt b.txt /J:50
run_case usage-no-parameters "" ""
run_case usage-one-parameter "" "" guide.txt
run_case missing-input "" "" missing.txt out.txt
run_case folder-as-input "" "" folder out.txt
run_case folder-as-output "" "" guide.txt folder
run_case missing-output-folder "" "" guide.txt no/such/out.txt
# Names that differ in case alone are one file on Windows and two elsewhere, by design.
run_case same-name "" "" a.txt a.txt
run_case same-file-by-path "" "" a.txt ./a.txt
run_case stdin-named guide.txt "" /dev/stdin piped.out /J:60
run_case stdin-dash layout_first.txt "" - piped.out
run_case stdout-named "" "" guide.txt /dev/stdout /T:L
run_case stdout-dash "" "" layout_second.txt -
run_case dash-for-both layout_first.txt "" - -
run_case stdin-is-the-output guide.txt "" - guide.txt
run_case stdout-is-the-input "" guide.txt guide.txt -
run_case stdout-appends-named "" log.txt guide.txt log.txt /J:40
run_case stdout-appends-dev "" log.txt layout_first.txt /dev/stdout
run_case quiet "" "" guide.txt guide.out /Q
run_case quiet-error "" "" missing.txt out.txt /q
run_case warnings "" "" bytes.bin bytes.out -x /J:abc /M:300

if ((failures)); then
  echo "$failures case(s) differ"
  exit 1
fi
echo "all cases agree"
