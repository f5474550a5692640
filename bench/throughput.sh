#!/usr/bin/env bash
# Whole-file throughput of TAVO against three peers on one deterministic corpus: a plain 64 KiB
# read/write copy (dd), fold -w 73 (keeps the line breaks, does less work) and fmt -w 73.
# The machine's speed drifts within minutes, so each round runs TAVO and a peer back to back
# (A B A B ...) and the ratio is taken pair by pair; the median of those ratios is reported
# against its target. Then TAVO's peak memory on the 100 MB corpus and on a ten times larger one.
# Usage: bench/throughput.sh [MEGABYTES] [ROUNDS] [LARGE_MEGABYTES]  (defaults: 100, 7, 1000;
# a LARGE_MEGABYTES of 0 skips the large corpus)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

megabytes=${1:-100}
rounds=${2:-7}
large_megabytes=${3:-1000}
build=build/bench
work=$(mktemp -d "${TMPDIR:-/tmp}/tavo-throughput.XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake --workflow --preset bench >/dev/null
"$build/bench/make_corpus" "$megabytes" >"$work/corpus.txt"
echo "corpus: $(stat -c %s "$work/corpus.txt") bytes, $(wc -l <"$work/corpus.txt") lines;" \
  "$rounds rounds"

# Seconds taken by one run of the command, its standard output sent to `$work/$1.out`. The
# previous run's output is removed first, untimed: emptying it by the redirection would charge
# the freeing of its pages (some 0.1 s for 134 MB here) to the command being timed.
seconds() {
  local name=$1 start end
  shift
  rm -f "$work/$name.out"
  start=$EPOCHREALTIME
  "$@" >"$work/$name.out" 2>/dev/null
  end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}

tavo() { seconds tavo "$build/tavo" "$work/corpus.txt" /dev/stdout; }
declare -A peer_command=(
  [dd]="dd if=$work/corpus.txt bs=64K"
  [fold]="fold -w 73 $work/corpus.txt"
  [fmt]="fmt -w 73 $work/corpus.txt"
)
peers=(dd fold fmt)
declare -A ratios tavo_times peer_times
for ((round = 0; round < rounds; round++)); do
  for peer in "${peers[@]}"; do
    t=$(tavo)
    # shellcheck disable=SC2086  # the peer's command line is split into its words on purpose
    p=$(seconds "$peer" ${peer_command[$peer]})
    ratios[$peer]+="$(awk -v t="$t" -v p="$p" 'BEGIN { printf "%.4f", t / p }') "
    tavo_times[$peer]+="$t "
    peer_times[$peer]+="$p "
  done
done

median() { tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Target of tavo's time over the peer's time, as an upper bound.
declare -A target=([dd]=3 [fold]=0.7 [fmt]=0.125)
printf '%-6s %10s %10s %12s %8s  %s\n' peer "tavo s" "peer s" "tavo/peer" target verdict
all_met=1
for peer in "${peers[@]}"; do
  ratio=$(median <<<"${ratios[$peer]}")
  met=$(awk -v r="$ratio" -v t="${target[$peer]}" 'BEGIN { print (r <= t) ? "met" : "NOT met" }')
  [ "$met" = met ] || all_met=0
  printf '%-6s %10s %10s %11.3fx %7sx  %s\n' "$peer" "$(median <<<"${tavo_times[$peer]}")" \
    "$(median <<<"${peer_times[$peer]}")" "$ratio" "${target[$peer]}" "$met"
done

# Peak resident memory in KiB of one run on `corpus`.
peak_rss() {
  /usr/bin/time -f %M "$build/tavo" "$1" "$work/rss.out" 2>&1 >/dev/null | tail -n 1
}
rss_limit=8192
if [ -x /usr/bin/time ]; then
  rss=$(peak_rss "$work/corpus.txt")
  line="peak RSS: ${rss} KiB at ${megabytes} MB"
  worst=$rss
  if [ "$large_megabytes" -gt 0 ]; then
    rm -f "$work"/*.out
    "$build/bench/make_corpus" "$large_megabytes" >"$work/large.txt"
    large=$(peak_rss "$work/large.txt")
    rm -f "$work/large.txt" "$work/rss.out"
    line+=", ${large} KiB at ${large_megabytes} MB"
    ((large > worst)) && worst=$large
  fi
  if ((worst < rss_limit)); then verdict=met; else verdict="NOT met"; all_met=0; fi
  echo "$line (target: under $rss_limit KiB, flat): $verdict"
else
  echo "peak RSS: not measured (install the 'time' package for /usr/bin/time)"
fi
# tavo-view against tavo on the same corpus, both on one CPU (taskset -c 0), run in turn as
# above: the viewer writing SGR sequences and writing a page, each at most 1.5 times tavo's time.
view_target=1.5
pin=()
if command -v taskset >/dev/null 2>&1; then
  pin=(taskset -c 0)
else
  echo "taskset not found: tavo-view and tavo run on every CPU"
fi
declare -A view_option=([sgr]=--color=always [html]=--html)
view_modes=(sgr html)
declare -A view_ratios view_times view_tavo_times
for ((round = 0; round < rounds; round++)); do
  for mode in "${view_modes[@]}"; do
    t=$(seconds tavo "${pin[@]}" "$build/tavo" "$work/corpus.txt" /dev/stdout)
    v=$(seconds view "${pin[@]}" "$build/tavo-view" "${view_option[$mode]}" "$work/corpus.txt")
    view_ratios[$mode]+="$(awk -v v="$v" -v t="$t" 'BEGIN { printf "%.4f", v / t }') "
    view_times[$mode]+="$v "
    view_tavo_times[$mode]+="$t "
  done
done
printf '%-6s %10s %10s %12s %8s  %s\n' view "view s" "tavo s" "view/tavo" target verdict
for mode in "${view_modes[@]}"; do
  ratio=$(median <<<"${view_ratios[$mode]}")
  met=$(awk -v r="$ratio" -v t="$view_target" 'BEGIN { print (r <= t) ? "met" : "NOT met" }')
  [ "$met" = met ] || all_met=0
  printf '%-6s %10s %10s %11.3fx %7sx  %s\n' "$mode" "$(median <<<"${view_times[$mode]}")" \
    "$(median <<<"${view_tavo_times[$mode]}")" "$ratio" "$view_target" "$met"
done
rm -f "$work/view.out"

[ "$all_met" = 1 ] && echo "all targets met" || echo "some targets not met"
