#!/bin/sh
# orvandia_data_scenario_names.sh DATATOOL REPLAY
# The names a generated scenario may take: what the data set holds, packed or
# loose, is never shadowed nor replaced, and neither is a file whose name
# would be read as a pattern or a hidden file; every name of 1 to 31
# characters ending in ".scn" is taken otherwise, its ground picture under a
# short name of its own. A scenario generated before is made again in its
# place. A refusal writes nothing.
set -e
tool=$1
replay=$2
. "$(dirname "$0")/../demo_data.sh"
. "$(dirname "$0")/../at_exit.sh"
dir=$(mktemp -d)
at_exit 'rm -rf "$dir"' "$dir/err"
demo_data "$tool" "$dir/packed"
demo_data "$tool" "$dir/loose" --loose
tab=$(printf 'a\tb.scn')
newline=$(printf 'a\nb.scn')
del=$(printf 'a\177.scn')

# refused DATADIR NAME MESSAGE: refused with the message, nothing written.
refused() {
  ls -lAR "$1" > "$dir/before"
  if "$tool" scenario "$1" "$2" 8 8 1 1 1 2> "$dir/err"; then printf 'scenario "%s" taken\n' "$2"; exit 1; fi
  if ! grep -qF "$3" "$dir/err"; then printf 'scenario "%s": %s\n' "$2" "$(cat "$dir/err")"; exit 1; fi
  ls -lAR "$1" | diff "$dir/before" -
}
# header DATADIR NAME: the network ID and the parties of a loose scenario.
header() {
  "$tool" decipher "$1/scenario/$2" "$dir/plain"
  od -An -tu4 -j84 -N8 "$dir/plain" | tr -s ' ' | sed 's/^ //'
}

bad="NAME must be 1 to 31 characters ending in \".scn\""
for name in "" a.sc demo1 demo1.x demo2.x g3.bkg doodles.txt faces.gfl .scn .hidden.scn ... \
            '*.scn' '?.scn' "$tab" "$newline" "$del" ../x.scn a/b.scn 'a\b.scn' c:x.scn \
            abcdefghijklmnopqrstuvwxyz012.scn; do
  refused "$dir/packed" "$name" "$bad"
done
refused "$dir/packed" "$newline" 'not "a\x0Ab.scn"'
for name in demo1.scn DEMO1.SCN net1.scn demo3.scn; do
  refused "$dir/packed" "$name" "is already in the scenario archive of $dir/packed"
  refused "$dir/loose" "$name" "is already in the scenario archive of $dir/loose"
done

# Taken: the shortest and the longest names, blanks and upper case; each
# with a ground picture of its own.
seed=1
for name in a.scn abcdefghijklmnopqrstuvwxyz0.scn "Weites Land.scn" DEMO4.SCN abcdefghijklmnopqrst.scn; do
  "$tool" scenario "$dir/packed" "$name" 8 8 2 2 1 $seed
  seed=$((seed + 1))
done
ls "$dir/packed/scenario" > "$dir/new"
test "$(grep -ic '\.scn$' "$dir/new")" = 5
test "$(grep -c '^g[0-9a-f]\{7\}\.bkg$' "$dir/new")" = 5
test "$(wc -l < "$dir/new")" = 10
# Each is offered for network games, two parties, under an ID of its own.
for name in a.scn abcdefghijklmnopqrstuvwxyz0.scn "Weites Land.scn" DEMO4.SCN abcdefghijklmnopqrst.scn; do
  header "$dir/packed" "$name"
done > "$dir/ids"
test "$(cut -d' ' -f2 "$dir/ids" | sort -u)" = 2
test "$(cut -d' ' -f1 "$dir/ids" | sort -u | wc -l)" = 5
if grep -q '^0 ' "$dir/ids"; then echo "a scenario without a network ID"; exit 1; fi
# The command says what it wrote and how to play it; the lists show the
# name it was given, without ".scn", in the scenario's own letters.
"$tool" scenario "$dir/loose" "Grüne Au.scn" 8 8 2 2 1 > "$dir/said"
ground=$(cd "$dir/loose/scenario" && ls g*.bkg)
grep -qF "Wrote the scenario $dir/loose/scenario/Grüne Au.scn (8 x 8 fields, 2 groups, 2 doodles, 1 cities)" "$dir/said"
grep -qF "its ground picture $dir/loose/scenario/$ground." "$dir/said"
grep -qF '"ERSTELLEN", "Grüne Au" (Größe 8x8) and "OK"' "$dir/said"
"$tool" decipher "$dir/loose/scenario/Grüne Au.scn" "$dir/plain"
LC_ALL=C grep -q "$(printf 'Gr\374ne Au')" "$dir/plain"
# The same command gives the same scenario, under the same ID, elsewhere,
# in a loose data set too.
"$tool" scenario "$dir/loose" a.scn 8 8 2 2 1 1
cmp "$dir/loose/scenario/a.scn" "$dir/packed/scenario/a.scn"

# Made again in its place, with other parameters: the ground picture too,
# and no second one.
ls "$dir/packed/scenario" > "$dir/files.before"
cp "$dir/packed/scenario/a.scn" "$dir/a.before"
id=$(header "$dir/packed" a.scn)
"$tool" scenario "$dir/packed" a.scn 12 12 3 3 1 5
ls "$dir/packed/scenario" | diff "$dir/files.before" -
if cmp -s "$dir/a.before" "$dir/packed/scenario/a.scn"; then echo "a.scn was not made again"; exit 1; fi
test "$(header "$dir/packed" a.scn)" != "$id"
# A copy under another name is not that name's own scenario; a scenario of
# the loose data set under a new name neither.
cp "$dir/packed/scenario/a.scn" "$dir/packed/scenario/copy.scn"
refused "$dir/packed" copy.scn "is already in the scenario archive"
cp "$dir/loose/scenario/demo1.scn" "$dir/loose/scenario/mine.scn"
refused "$dir/loose" mine.scn "is already in the scenario archive"
# A ground picture left without its scenario keeps its name taken, but for
# the very picture: the command that made it makes it again.
ls "$dir/packed/scenario" > "$dir/files.before"
"$tool" scenario "$dir/packed" left.scn 12 12 2 2 1 9
ground=$(ls "$dir/packed/scenario" | diff "$dir/files.before" - | sed -n 's/^> \(g.*\.bkg\)$/\1/p')
rm "$dir/packed/scenario/left.scn"
refused "$dir/packed" left.scn "the ground picture of \"left.scn\" would be \"$ground\", which is already"
"$tool" scenario "$dir/packed" left.scn 12 12 2 2 1 9 > /dev/null

# A 24-character name is played.
printf 'seed 1\nscenario abcdefghijklmnopqrst.scn\nhash\n' > "$dir/play.txt"
"$replay" "$dir/packed" "$dir/play.txt" > "$dir/out"
grep -q "^state " "$dir/out"
echo ok
