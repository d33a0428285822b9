#!/bin/sh
# Prints the mean parse time per URL of zun_url and of Node's URL over the same
# corpus, measured one after the other in one run.
# Usage: bench/compare_url.sh [BUILD_DIR]   (a build with -DZUN_BUILD_BENCH=ON, Release)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build-bench}
"$build/bench/url_parse_bench" --benchmark_filter='parse_corpus$' --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true 2>/dev/null |
  awk '/parse_corpus_median/ { for (i = 1; i <= NF; i++) if ($i ~ /^ns_per_url=/) { sub("ns_per_url=", "", $i); sub(/s$/, "", $i); v = $i } }
       END { printf "zun_url: %s ns per URL (median of 5)\n", v }'
node "$here/url_parse_node.js" "$here/url_corpus.txt"
