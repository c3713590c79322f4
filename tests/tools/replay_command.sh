#!/bin/sh
# The replay command: usage errors, scripts that are folders, scripts in
# UTF-8, a mission start whose save folder cannot be made, a save past a
# file-size limit, a save that finds a FIFO, a data folder Windows-1252
# cannot hold, and output that cannot be written.
set -e
. "$(dirname "$0")/../demo_data.sh"
. "$(dirname "$0")/../at_exit.sh"
replay="$1"
data="$2"
dir=$(mktemp -d)
at_exit 'rm -rf "$dir"' "$dir/err"
demo_data "$data" "$dir/d"
# Usage errors exit non-zero with the usage text.
for args in "" "list $dir/d" "settings" "settings a b" "$dir/d" "a b c d"; do
  if $replay $args > /dev/null 2> "$dir/err"; then echo "accepted: $args"; exit 1; fi
  grep -q "usage:" "$dir/err"
done
if "$replay" "$dir/d" "$dir" > /dev/null 2> "$dir/err"; then echo "a folder ran as a script"; exit 1; fi
grep -q "is a folder, not a script" "$dir/err"
# A save named in the script with an umlaut gets that name.
umlaut=$(printf '\303\244')
printf 'seed 1\nmission 1\nsave Stand-%s.sav\n' "$umlaut" > "$dir/umlaut.txt"
"$replay" "$dir/d" "$dir/umlaut.txt" > /dev/null
test -f "$dir/d/Save/Stand-$umlaut.sav"
# A save past a file-size limit fails, naming the file and why, and leaves
# no piece of it.
printf 'seed 1\nmission 1\nsave 02.sav\n' > "$dir/save.txt"
if (ulimit -f 64; exec "$replay" "$dir/d" "$dir/save.txt") > /dev/null 2> "$dir/err"; then echo "saved past the limit"; exit 1; fi
grep -qF "Cannot write file \"$dir/d/Save/02.sav\". File too large" "$dir/err"
if [ -e "$dir/d/Save/02.sav" ] || ls -A "$dir/d/Save" | grep -q '\.tmp$'; then echo "left $(ls -A "$dir/d/Save")"; exit 1; fi
# A save whose name finds a FIFO (by another case) is refused, naming it,
# and nothing waits on it.
mkfifo "$dir/d/Save/OK.sav"
printf 'seed 1\nmission 1\nsave ok.sav\n' > "$dir/fifo.txt"
status=0
timeout 120 "$replay" "$dir/d" "$dir/fifo.txt" > /dev/null 2> "$dir/err" || status=$?
[ $status = 1 ] || { echo "a save into a FIFO ended with status $status: $(cat "$dir/err")"; exit 1; }
grep -qF "Cannot create file \"$dir/d/Save/OK.sav\". Is a pipe (FIFO)" "$dir/err"
rm "$dir/d/Save/OK.sav"
# A data folder Windows-1252 cannot hold is refused, naming the argument,
# not read or written under another name.
cp -R "$dir/d" "$dir/d?"
if "$replay" "$dir/dł" "$dir/save.txt" > /dev/null 2> "$dir/err"; then echo "played in dł"; exit 1; fi
grep -qF "Windows-1252 cannot hold DATADIR \"$dir/dł\"" "$dir/err"
diff -r "$dir/d" "$dir/d?"
rm -r "$dir/d?"
# Hashes that cannot be written end the run with an error.
printf 'seed 1\nmission 1\nhash\n' > "$dir/hash.txt"
if "$replay" "$dir/d" "$dir/hash.txt" > /dev/full 2> "$dir/err"; then echo "hashes written into a full disk"; exit 1; fi
grep -qF "orvandia-replay: Cannot write standard output. No space left on device" "$dir/err"
# Nor can output past a file-size limit: the run says so and fails.
status=0
# A limit of one block, not none, and the listing appended past it: a
# program built with ThreadSanitizer writes a file of its own as it starts,
# before any code of the program runs, and the system ends it there at a
# limit of none.
printf '%512s' '' > "$dir/listed"
err=$( (ulimit -f 1; exec "$replay" list "$dir/d" demo1.scn) 2>&1 >> "$dir/listed") || status=$?
case $status/$err in
  "1/orvandia-replay: Cannot write standard output. File too large") ;;
  *) echo "a listing past the limit ended with status $status: $err"; exit 1 ;;
esac
# Without a save folder the mission still starts, as in the game.
rm -rf "$dir/d/Save"
echo "a file where the folder belongs" > "$dir/d/Save"
printf 'seed 1\nmission 1\nhash\n' > "$dir/start.txt"
"$replay" "$dir/d" "$dir/start.txt" | grep -q "^state "
echo ok
