#!/usr/bin/env bash
# Whole-file throughput of TAVO against three peers on one deterministic corpus: a plain 64 KiB
# read/write copy (dd), fold -w 73 (keeps the line breaks, does less work) and fmt -w 73.
# The machine's speed drifts within minutes, so each round runs TAVO and a peer back to back
# (A B A B ...) and the ratio is taken pair by pair; the median of those ratios is reported
# against its target. TAVO also runs on one CPU (taskset -c 0) against dd and against the line
# copy (bench/line_copy.cc, the floor for a line filter) on that CPU, and the CPU time (user and
# system, all threads) of a run on every CPU is set against that of the run on one. With
# valgrind installed, the instructions per line of the run on one thread follow, counted by
# cachegrind on a 10 MB corpus (a count that does not drift with the machine's load). Then
# tavo-view's instructions against TAVO's on that corpus, TAVO's peak memory on the 100 MB corpus
# and on a ten times larger one, and tavo-view against TAVO on one CPU.
# TAVO_ONE_CPU picks the CPU of the one-CPU runs (default 0). With TAVO_BASELINE naming another
# build of tavo, that build runs in the same rounds and the
# wall and CPU times of this one are given as ratios to it.
# Usage: bench/throughput.sh [MEGABYTES] [ROUNDS] [LARGE_MEGABYTES]  (defaults: 100, 7, 1000;
# a LARGE_MEGABYTES of 0 skips the large corpus)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

megabytes=${1:-100}
rounds=${2:-7}
large_megabytes=${3:-1000}
baseline=${TAVO_BASELINE:-}
build=build/bench
work=$(mktemp -d "${TMPDIR:-/tmp}/tavo-throughput.XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake --workflow --preset bench >/dev/null
"$build/bench/make_corpus" "$megabytes" >"$work/corpus.txt"
echo "corpus: $(stat -c %s "$work/corpus.txt") bytes, $(wc -l <"$work/corpus.txt") lines;" \
  "$rounds rounds"

# "wall user system" seconds of one run of the command, its standard output sent to
# `$work/$1.out`. The previous run's output is removed first, untimed: emptying it by the
# redirection would charge the freeing of its pages (some 0.1 s for 134 MB here) to the command
# being timed.
measure() {
  local name=$1 TIMEFORMAT='%R %U %S'
  shift
  rm -f "$work/$name.out"
  { time "$@" >"$work/$name.out" 2>/dev/null; } 2>&1
}
wall() { cut -d' ' -f1 <<<"$1"; }
cpu() { awk '{ printf "%.3f", $2 + $3 }' <<<"$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", (b > 0 ? a / b : 0) }'; }

one_cpu() { taskset -c "${TAVO_ONE_CPU:-0}" "$@"; }
declare -A peer_command=(
  [dd]="dd if=$work/corpus.txt bs=64K"
  [fold]="fold -w 73 $work/corpus.txt"
  [fmt]="fmt -w 73 $work/corpus.txt"
)
peers=(dd fold fmt)
declare -A ratios tavo_times peer_times
for ((round = 0; round < rounds; round++)); do
  for peer in "${peers[@]}"; do
    t=$(measure tavo "$build/tavo" "$work/corpus.txt" /dev/stdout)
    # shellcheck disable=SC2086  # the peer's command line is split into its words on purpose
    p=$(measure "$peer" ${peer_command[$peer]})
    ratios[$peer]+="$(ratio "$(wall "$t")" "$(wall "$p")") "
    tavo_times[$peer]+="$(wall "$t") "
    peer_times[$peer]+="$(wall "$p") "
  done
  # One CPU: TAVO, dd and the line copy, then a run on every CPU against the run on one for the
  # CPU time.
  t1=$(measure tavo one_cpu "$build/tavo" "$work/corpus.txt" /dev/stdout)
  # shellcheck disable=SC2086
  d1=$(measure dd one_cpu ${peer_command[dd]})
  l1=$(measure line_copy one_cpu "$build/bench/line_copy" "$work/corpus.txt")
  t=$(measure tavo "$build/tavo" "$work/corpus.txt" /dev/stdout)
  ratios[one_cpu]+="$(ratio "$(wall "$t1")" "$(wall "$d1")") "
  tavo_times[one_cpu]+="$(wall "$t1") "
  peer_times[one_cpu]+="$(wall "$d1") "
  ratios[line_copy]+="$(ratio "$(wall "$t1")" "$(wall "$l1")") "
  tavo_times[line_copy]+="$(wall "$t1") "
  peer_times[line_copy]+="$(wall "$l1") "
  ratios[cpu_time]+="$(ratio "$(cpu "$t")" "$(cpu "$t1")") "
  tavo_times[cpu_time]+="$(cpu "$t") "
  peer_times[cpu_time]+="$(cpu "$t1") "
  if [ -n "$baseline" ]; then
    b=$(measure baseline "$baseline" "$work/corpus.txt" /dev/stdout)
    b1=$(measure baseline one_cpu "$baseline" "$work/corpus.txt" /dev/stdout)
    ratios[baseline_wall]+="$(ratio "$(wall "$t")" "$(wall "$b")") "
    ratios[baseline_one_cpu]+="$(ratio "$(wall "$t1")" "$(wall "$b1")") "
    ratios[baseline_cpu]+="$(ratio "$(cpu "$t")" "$(cpu "$b")") "
  fi
done

median() { tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Target of tavo's figure over the peer's, as an upper bound; none for a figure only reported.
declare -A target=([dd]=1.5 [fold]=0.7 [fmt]=0.125 [line_copy]=2.2 [cpu_time]=1.2)
declare -A label=([dd]="dd" [fold]="fold" [fmt]="fmt" [one_cpu]="dd, one CPU"
  [line_copy]="line copy, one CPU" [cpu_time]="CPU time, all CPUs / one CPU")
printf '%-30s %10s %10s %12s %8s  %s\n' figure "tavo" "peer" "tavo/peer" target verdict
all_met=1
for figure in dd fold fmt one_cpu line_copy cpu_time; do
  r=$(median <<<"${ratios[$figure]}")
  bound=${target[$figure]:-}
  if [ -n "$bound" ]; then
    met=$(awk -v r="$r" -v t="$bound" 'BEGIN { print (r <= t) ? "met" : "NOT met" }')
    [ "$met" = met ] || all_met=0
    bound="${bound}x"
  else
    met="reported"
    bound="-"
  fi
  printf '%-30s %9ss %9ss %11.3fx %8s  %s\n' "${label[$figure]}" \
    "$(median <<<"${tavo_times[$figure]}")" "$(median <<<"${peer_times[$figure]}")" "$r" \
    "$bound" "$met"
done
if [ -n "$baseline" ]; then
  echo "against $baseline (this build / that one, median of the pairs):" \
    "wall $(median <<<"${ratios[baseline_wall]}")x," \
    "wall on one CPU $(median <<<"${ratios[baseline_one_cpu]}")x," \
    "CPU time $(median <<<"${ratios[baseline_cpu]}")x"
fi

# Instructions per line of the run on one thread (on one CPU no layout thread starts), and of
# the line copy for reference: counted, not timed.
instructions_limit=650
if command -v valgrind >/dev/null 2>&1; then
  "$build/bench/make_corpus" 10 >"$work/small.txt"
  small_lines=$(wc -l <"$work/small.txt")
  count_instructions() {
    one_cpu valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null "$@" \
      2>&1 >/dev/null | sed -n 's/.*I *refs: *//p' | tr -d ,
  }
  per_line() { awk -v n="$1" -v l="$small_lines" 'BEGIN { printf "%.0f", n / l }'; }
  tavo_per_line=$(per_line "$(count_instructions "$build/tavo" "$work/small.txt" /dev/stdout /Q)")
  copy_per_line=$(per_line "$(count_instructions "$build/bench/line_copy" "$work/small.txt")")
  if ((tavo_per_line <= instructions_limit)); then verdict=met; else verdict="NOT met"; all_met=0; fi
  echo "instructions per line, one thread, 10 MB: tavo $tavo_per_line, line copy $copy_per_line" \
    "(target: at most $instructions_limit): $verdict"
  # tavo-view's instructions against tavo's on the same corpus, for the targets of the timed
  # rounds below: counted, so that they hold however loaded the machine is.
  tavo_instructions=$(count_instructions "$build/tavo" "$work/small.txt" /dev/stdout /Q)
  declare -A view_instruction_target=([sgr]=1.0 [html]=1.0 [format]=1.3)
  declare -A view_instruction_option=([sgr]=--color=always [html]=--html
    [format]="--format --color=always")
  line="instructions against tavo's, 10 MB:"
  for mode in sgr html format; do
    # shellcheck disable=SC2086  # the mode's options are split into their words on purpose
    v=$(count_instructions "$build/tavo-view" ${view_instruction_option[$mode]} "$work/small.txt")
    r=$(ratio "$v" "$tavo_instructions")
    bound=${view_instruction_target[$mode]}
    met=$(awk -v r="$r" -v t="$bound" 'BEGIN { print (r <= t) ? "met" : "NOT met" }')
    [ "$met" = met ] || all_met=0
    line+=" $mode $(awk -v r="$r" 'BEGIN { printf "%.3f", r }')x (target ${bound}x, $met)"
  done
  echo "$line"
  rm -f "$work/small.txt"
else
  echo "instructions per line: not counted (install valgrind)"
fi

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
# tavo-view against tavo on the same corpus, both on one CPU, run in turn as above: the viewer
# writing SGR sequences and writing a page, each at most tavo's time, and formatting the corpus
# as tavo does and writing it with SGR sequences (--format), at most 1.3 times tavo's time.
declare -A view_target=([sgr]=1.0 [html]=1.0 [format]=1.3)
declare -A view_option=([sgr]=--color=always [html]=--html [format]="--format --color=always")
view_modes=(sgr html format)
declare -A view_ratios view_times view_tavo_times
for ((round = 0; round < rounds; round++)); do
  for mode in "${view_modes[@]}"; do
    t=$(wall "$(measure tavo one_cpu "$build/tavo" "$work/corpus.txt" /dev/stdout)")
    # shellcheck disable=SC2086  # the mode's options are split into their words on purpose
    v=$(wall "$(measure view one_cpu "$build/tavo-view" ${view_option[$mode]} "$work/corpus.txt")")
    view_ratios[$mode]+="$(ratio "$v" "$t") "
    view_times[$mode]+="$v "
    view_tavo_times[$mode]+="$t "
  done
done
printf '%-6s %10s %10s %12s %8s  %s\n' view "view s" "tavo s" "view/tavo" target verdict
for mode in "${view_modes[@]}"; do
  r=$(median <<<"${view_ratios[$mode]}")
  met=$(awk -v r="$r" -v t="${view_target[$mode]}" 'BEGIN { print (r <= t) ? "met" : "NOT met" }')
  [ "$met" = met ] || all_met=0
  printf '%-6s %9ss %9ss %11.3fx %7sx  %s\n' "$mode" "$(median <<<"${view_times[$mode]}")" \
    "$(median <<<"${view_tavo_times[$mode]}")" "$r" "${view_target[$mode]}" "$met"
done
rm -f "$work/view.out"

[ "$all_met" = 1 ] && echo "all targets met" || echo "some targets not met"
