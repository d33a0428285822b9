#!/bin/sh
# Generates the corpus with Node and runs the C++ comparison over it.
# Usage: run_url_differential.sh NODE DRIVER WORK_DIR
set -eu
node=$1 driver=$2 work=$3
mkdir -p "$work"
"$node" "$(dirname "$0")/gen_url_cases.js" "$work/url_cases.jsonl" 120000
exec "$driver" "$work/url_cases.jsonl"
