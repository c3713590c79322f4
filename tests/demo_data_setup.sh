#!/bin/sh
# demo_data_setup.sh DATATOOL DIR
# The demo data sets that the tests of one run share (ORV_TEST_DEMO_DATA):
# DIR/packed with the films, DIR/loose without. Each test copies what it
# needs, so the sets are written once per run instead of once per test.
set -e
tool=$1 dir=$2
rm -rf "$dir"
mkdir -p "$dir"
"$tool" build "$dir/packed" >/dev/null &
packed=$!
"$tool" build "$dir/loose" --loose --no-films >/dev/null
wait "$packed"
# Tests use the sets only when this is there.
touch "$dir/complete"
