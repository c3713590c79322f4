#!/bin/sh
# orvandia_data_scenario_runs.sh DATATOOL
# Runs of `scenario` into one data set take turns: of two names that differ
# only in case, started at once, one is taken and the other refused; a run
# whose data folder another run holds says so and waits. A run killed
# between putting the ground picture and the scenario in place is no
# obstacle to the same command afterwards.
set -e
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

for round in 1 2 3; do
  mkdir "$dir/race$round"
  "$tool" scenario "$dir/race$round" Weit.scn 8 8 1 1 1 > /dev/null 2> "$dir/err1" & first=$!
  "$tool" scenario "$dir/race$round" weit.scn 8 8 1 1 1 > /dev/null 2> "$dir/err2" & second=$!
  taken=0
  wait $first && taken=$((taken + 1))
  wait $second && taken=$((taken + 1))
  if [ $taken != 1 ]; then echo "round $round took $taken of the two names: $(cat "$dir/err1" "$dir/err2")"; exit 1; fi
  grep -q "is already in the scenario archive" "$dir/err1" "$dir/err2"
  test "$(ls "$dir/race$round/scenario" | wc -l)" = 2
done

# Another process holds the data folder until told to let go.
mkdir "$dir/held"
mkfifo "$dir/go"
flock -o "$dir/held" sh -c 'read line < "$1"' sh "$dir/go" & holder=$!
"$tool" scenario "$dir/held" w.scn 8 8 1 1 1 2> "$dir/held.err" & run=$!
waited=0
until grep -q "waiting for another run of orvandia-data that writes into $dir/held" "$dir/held.err"; do
  waited=$((waited + 1))
  if [ $waited -gt 600 ]; then echo "no word of waiting: $(cat "$dir/held.err")"; exit 1; fi
  sleep 0.1
done
if [ -e "$dir/held/scenario" ]; then echo "written while another run held the folder"; exit 1; fi
echo > "$dir/go"
wait $holder
wait $run
test -f "$dir/held/scenario/w.scn"

# The state a kill between the two renames leaves: the ground picture in
# place, the scenario under the temporary name of a process that ended.
mkdir "$dir/done"
"$tool" scenario "$dir/done" k.scn 8 8 1 1 1 3
sh -c 'exit 0' & ended=$!
wait $ended
mkdir -p "$dir/cut/scenario"
cp "$dir"/done/scenario/g*.bkg "$dir/cut/scenario/"
cp "$dir/done/scenario/k.scn" "$dir/cut/scenario/.k.scn~$ended-0123456789abcdef.tmp"
"$tool" scenario "$dir/cut" k.scn 8 8 1 1 1 3
diff -r "$dir/done" "$dir/cut"
echo ok
