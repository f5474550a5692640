#!/usr/bin/env bash
# Whole-file throughput: TAVO against a plain 64 KiB read/write copy (dd) and fmt, on one
# deterministic corpus. Prints the median of several runs for each, the ratios, and TAVO's peak
# memory. Usage: bench/throughput.sh [MEGABYTES] [RUNS]   (defaults: 100 and 5)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

megabytes=${1:-100}
runs=${2:-5}
build=build/bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --workflow --preset bench >/dev/null
"$build/bench/make_corpus" "$megabytes" >"$work/corpus.txt"
echo "corpus: $(stat -c %s "$work/corpus.txt") bytes, $(wc -l <"$work/corpus.txt") lines"

# Seconds taken by one run of the command, to the millisecond.
seconds() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.3f\n", ns / 1e9 }'
}

median() {
  local command=("$@") times=()
  for ((i = 0; i < runs; i++)); do times+=("$(seconds "${command[@]}")"); done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

tavo=$(median "$build/tavo" "$work/corpus.txt" "$work/tavo.out")
dd=$(median dd if="$work/corpus.txt" of="$work/dd.out" bs=64K)
fmt=$(median sh -c "fmt -w 73 '$work/corpus.txt' >'$work/fmt.out'")

printf '%-22s %8s s\n' "tavo" "$tavo" "dd bs=64K" "$dd" "fmt -w 73" "$fmt"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "tavo / dd:  $(ratio "$tavo" "$dd")x   (target: at most 3x)"
echo "fmt / tavo: $(ratio "$fmt" "$tavo")x   (target: at least 8x)"

if [ -x /usr/bin/time ]; then
  /usr/bin/time -v "$build/tavo" "$work/corpus.txt" "$work/tavo.out" 2>"$work/time.txt" || true
  echo "tavo peak RSS: $(awk -F': ' '/Maximum resident/ {print $2}' "$work/time.txt") KiB"
else
  echo "tavo peak RSS: install the 'time' package for /usr/bin/time -v"
fi
