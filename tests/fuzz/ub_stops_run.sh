#!/bin/sh
# ub_stops_run.sh RUN_FUZZER PROBE: a fuzz run that meets undefined behaviour
# fails as a crashing one does and keeps the input that met it.
set -u
run=$1 probe=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  cat "$work/log"
  echo "FAIL: $1"
  exit 1
}
mkdir "$work/kept"
printf 'UB\001' >"$work/kept/overflow"
if ORV_FUZZ_FINDINGS="$work/findings" "$run" ub_probe "$probe" true "$work/kept" 100 >"$work/log" 2>&1; then
  fail "the run passed"
fi
grep -q "runtime error: signed integer overflow" "$work/log" || fail "no undefined behaviour was reported"
set -- "$work/findings/ub_probe/"*
[ $# -eq 1 ] && [ -f "$1" ] || fail "not one input kept: $*"
cmp -s "$1" "$work/kept/overflow" || fail "the kept input is not the one that met it"
