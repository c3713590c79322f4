#!/bin/sh
# demo_data_setup.sh DATATOOL DIR
# The demo data sets that the tests of one run share (ORV_TEST_DEMO_DATA):
# DIR/packed with the films, DIR/loose without. Each test copies what it
# needs, so the sets are written once per run instead of once per test.
set -e
tool=$1 dir=$2
# Written aside and moved in at the end, so that the tests of another run in
# the same build see a whole set, or none, while this one is written.
new=$(mktemp -d "$dir.XXXXXX")
trap 'rm -rf "$new"' EXIT
"$tool" build "$new/packed" >/dev/null &
packed=$!
"$tool" build "$new/loose" --loose --no-films >/dev/null
wait "$packed"
# Tests use the sets only when this is there.
touch "$new/complete"
rm -rf "$dir"
mv "$new" "$dir"
