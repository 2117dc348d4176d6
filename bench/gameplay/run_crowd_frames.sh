#!/bin/sh
# The crowd's frame at each size in a process of its own (a fresh heap as well as a fresh world),
# the sizes up and then down, with the flat baseline measured in the same processes:
#   bench/gameplay/run_crowd_frames.sh [build/release]
set -eu
build=${1:-build/release}
bin="$build/bench/gameplay/bench_gameplay"
for order in "100 1000 4000" "4000 1000 100"; do
    echo "== order: $order"
    for n in $order; do
        "$bin" --benchmark_filter="^BM_(CrowdFrame|FlatCrowdFrame)/$n(/|\$)" --benchmark_repetitions=3 \
            --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '_median'
    done
done
