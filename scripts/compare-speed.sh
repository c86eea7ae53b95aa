#!/usr/bin/env bash
# Compares the BENCH node rate of two commits: builds engine64 and engine32 of each in
# temporary trees, runs the two programs' BENCH alternately and prints each pair's rates and
# the median of the per-pair ratios (HEAD over BASE). Timings on a shared machine vary, which
# is why the runs alternate and only the median ratio is reported.
#
#   scripts/compare-speed.sh [--pairs N] [--only64] [--skip-node-check] BASE [HEAD]
#
# HEAD defaults to HEAD. The node totals of the two commits must be equal; --skip-node-check
# reports a difference instead of failing (for a BASE from before the totals were re-pinned).
set -euo pipefail

pairs=5
only64=0
node_check=1
while [ $# -gt 0 ]; do
  case "$1" in
    --pairs) pairs="$2"; shift 2 ;;
    --only64) only64=1; shift ;;
    --skip-node-check) node_check=0; shift ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 [--pairs N] [--only64] [--skip-node-check] BASE [HEAD]" >&2
  exit 2
fi
if [ "$pairs" -lt 5 ]; then
  echo "at least 5 pairs are needed for a meaningful median" >&2
  exit 2
fi

cd "$(dirname "$0")/.."
base=$(git rev-parse --short "$1^{commit}")
head=$(git rev-parse --short "${2:-HEAD}^{commit}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# build <commit> <program name> [extra cmake arguments]
build() {
  local commit=$1 name=$2
  shift 2
  local tree="$work/src-$commit" dir="$work/build-$commit-$name"
  if [ ! -d "$tree" ]; then
    mkdir -p "$tree"
    git archive "$commit" | tar -x -C "$tree"
  fi
  cmake -S "$tree" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DENGINE_TESTS=OFF -DENGINE_OUTPUT_NAME="$name" "$@" >/dev/null
  cmake --build "$dir" -j 4 >/dev/null
  echo "$dir/$name"
}

# Prints "nodes rate" of one BENCH run.
bench() {
  "$1" BENCH | awk '/^Time \(ms\)/ { print $5, $7 }'
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# compare <name> <base program> <head program>
compare() {
  local name=$1 old=$2 new=$3 ratios="" i first second old_run new_run
  echo "$name: $base (base) against $head (head), $pairs pairs"
  for ((i = 1; i <= pairs; i++)); do
    # The program that runs first changes from pair to pair, so neither gains from the order.
    if ((i % 2)); then
      old_run=$(bench "$old"); new_run=$(bench "$new")
    else
      new_run=$(bench "$new"); old_run=$(bench "$old")
    fi
    read -r old_nodes old_rate <<<"$old_run"
    read -r new_nodes new_rate <<<"$new_run"
    if [ "$old_nodes" != "$new_nodes" ]; then
      if [ "$node_check" = 1 ]; then
        echo "node totals differ: base $old_nodes, head $new_nodes" >&2
        exit 1
      fi
      [ "$i" = 1 ] && echo "  node check skipped: base $old_nodes nodes, head $new_nodes nodes"
    fi
    ratio=$(awk -v a="$new_rate" -v b="$old_rate" 'BEGIN { printf "%.4f", a / b }')
    ratios+="$ratio"$'\n'
    printf '  pair %d: base %s nps, head %s nps, ratio %s\n' "$i" "$old_rate" "$new_rate" "$ratio"
  done
  [ "$node_check" = 1 ] && echo "  node totals equal: $old_nodes"
  printf '  median ratio %s\n' "$(printf '%s' "$ratios" | median)"
}

compare engine64 "$(build "$base" engine64)" "$(build "$head" engine64)"
if [ "$only64" = 0 ]; then
  flags="-DCMAKE_CXX_FLAGS=-m32 -msse2 -mfpmath=sse"
  compare engine32 "$(build "$base" engine32 "$flags")" "$(build "$head" engine32 "$flags")"
fi
