#!/bin/sh
# smoke_program.sh PROGRAM DATATOOL
# Runs the program beside a fresh demo data set until its first picture, asks it to end
# and expects an orderly exit with code 0, soon: nothing of the teardown waits
# on a sleeping thread or a pause. The bound is loose for a sanitized program
# on a busy machine (its own exit checks for leaks); the optimised one ends
# within a few tenths of a second.
set -e
. "$(dirname "$0")/program_waits.sh"
work=$(mktemp -d)
at_exit 'rm -rf "$work"' "$work/err"
cp "$1" "$work/orvandia"
demo_data "$2" "$work/data"
"$2" ini "$work" "$work/data"
set +e
"$work/orvandia" --log-startup 2>"$work/err" &
pid=$!
if ! wait_startup "$pid" "$work/err" 240; then
  echo "no first picture"
  end_program "$pid" 60
  exit 1
fi
asked=$(now_ms)
end_program "$pid" 120
rc=$?
took=$(( $(now_ms) - asked ))
[ $rc -eq 0 ] || echo "program exit code $rc"
if [ $rc -eq 0 ] && [ $took -gt 15000 ]; then
  echo "the program took $took ms to end"
  rc=1
fi
exit $rc
