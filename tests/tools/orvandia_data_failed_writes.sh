#!/bin/sh
# orvandia_data_failed_writes.sh DATATOOL
# Writes that fail part way, as on a full disk: a file-size limit makes the
# write fail with the system's reason, the signal the system sends for it
# ending no run. Whatever the command, the file that was there stays as it
# was, no piece of the new one and no temporary file is left, and the error
# names the file and why; files written together stay as they were
# together, and folders made for them go again. Paths Windows-1252 cannot
# hold are refused, naming the argument; two writers of one file each write
# their own; a listing that cannot be written fails.
set -e
tool=$1
. "$(dirname "$0")/../demo_data.sh"
. "$(dirname "$0")/../at_exit.sh"
dir=$(mktemp -d)
at_exit 'rm -rf "$dir"' "$dir/err"
demo_data "$tool" "$dir/good"
cp -R "$dir/good" "$dir/data"

# limited BLOCKS ARGS...: the tool with files limited to BLOCKS blocks (512 or
# 1024 bytes, as the shell counts them); the status lands in $status, the
# error output in $err.
limited() {
  blocks=$1
  shift
  status=0
  err=$( (ulimit -f "$blocks"; exec "$tool" "$@") 2>&1 >/dev/null) || status=$?
}

# fails BLOCKS FILE ARGS...: the command fails on FILE, says so, and leaves it.
fails() {
  blocks=$1 file=$2
  shift 2
  cp "$file" "$dir/before"
  limited "$blocks" "$@"
  if [ "$status" != 1 ]; then echo "$1 ended with status $status: $err"; exit 1; fi
  case $err in
    *"Cannot write file \"$file\". File too large"*) ;;
    *) echo "$1 does not name $file and the reason: $err"; exit 1 ;;
  esac
  if ! cmp -s "$file" "$dir/before"; then echo "$1 changed $file"; exit 1; fi
  left=$(find "$dir" -name '*.tmp')
  if [ -n "$left" ]; then echo "$1 left $left"; exit 1; fi
}

# data.ini longer than a block: it names a deep data folder.
long=$dir
for part in 1 2 3 4 5 6; do long=$long/$(printf "%0200d" "$part"); done
mkdir -p "$long" "$dir/prog"
printf '[Main]\r\nDataPath=%s\r\n' "$dir/data" > "$dir/prog/data.ini"
echo "old" > "$dir/out"
# The longest name a generated scenario may have, and its ground picture.
name=abcdefghijklmnopqrstuvwxyz0.scn
"$tool" scenario "$dir/data" $name 16 16 4 4 1 7
ground=$(cd "$dir/data/scenario" && ls g*.bkg)

fails 1 "$dir/prog/data.ini" ini "$dir/prog" "$long"
fails 64 "$dir/out" extract "$dir/good/graphics.dat" unitgfx.gfl "$dir/out"
fails 64 "$dir/out" decipher "$dir/good/graphics.dat" "$dir/out"
fails 64 "$dir/out" sound "$dir/good/sounds.dat" music.aul 1 "$dir/out" --wav
# The ground picture and the scenario appear together or not at all: the
# ground picture fails, or it is written and the scenario cannot be.
cp "$dir/data/scenario/$name" "$dir/scenario.before"
fails 64 "$dir/data/scenario/$ground" scenario "$dir/data" $name 16 16 4 4 1 8
cmp "$dir/data/scenario/$name" "$dir/scenario.before"
mkdir "$dir/data/scenario/blocked.scn"
ls -A "$dir/data/scenario" > "$dir/listed"
if "$tool" scenario "$dir/data" blocked.scn 16 16 4 4 1 9 2> "$dir/err"; then echo "scenario written"; exit 1; fi
grep -qF "file \"$dir/data/scenario/blocked.scn\"" "$dir/err"
ls -A "$dir/data/scenario" | diff "$dir/listed" - || { echo "a ground picture without its scenario"; exit 1; }
rm -r "$dir/data/scenario"
# A failed build leaves every file of the data set as it was: the archive
# written before the failing one is not put in place either.
printf 'an older one' > "$dir/data/globals.dat"
cp -R "$dir/data" "$dir/unbuilt"
fails 1024 "$dir/data/graphics.dat" build "$dir/data"
diff -r "$dir/unbuilt" "$dir/data"
"$tool" build "$dir/data" >/dev/null
diff -r "$dir/good" "$dir/data"
# A failed build into a new folder leaves no folder it made.
limited 1024 build "$dir/new/data" --loose
if [ "$status" != 1 ] || [ -e "$dir/new" ]; then echo "a failed build left $(find "$dir/new")"; exit 1; fi
# One that cannot remove the folders it made names every one of them,
# whichever files they were made for: here each folder of the loose
# archives and Save got another process's file while the build wrote the
# first film into a pipe, and the second film could not be written.
mkdir -p "$dir/left/Video/intro2.mpg"
mkfifo "$dir/left/Video/intro1.mpg"
"$tool" build "$dir/left" --loose > /dev/null 2> "$dir/left.err" & run=$!
end=$(($(date +%s) + 300))
until [ -d "$dir/left/Save" ]; do
  if [ "$(date +%s)" -gt $end ]; then echo "no Save folder made: $(cat "$dir/left.err")"; kill $run; exit 1; fi
  sleep 0.1
done
made="globals graphics scenario sounds Save"
for folder in $made; do : > "$dir/left/$folder/put"; done
timeout 300 cat "$dir/left/Video/intro1.mpg" > /dev/null
if wait $run; then echo "a build with a folder as a film succeeded"; exit 1; fi
named=
for folder in $made; do named="$named${named:+, }\"$dir/left/$folder\""; done
grep -qF "Is a directory. These folders it made are left: $named" "$dir/left.err" ||
  { echo "a failed build that left folders says: $(cat "$dir/left.err")"; exit 1; }
for folder in $made; do [ "$(ls -A "$dir/left/$folder")" = put ] || { echo "$folder holds $(ls -A "$dir/left/$folder")"; exit 1; }; done
# Nor does one whose lock file cannot be made: a file system without free
# inodes (as root, in a mount namespace of its own; skipped elsewhere).
mkdir "$dir/m"
if [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
  status=0
  unshare -m sh -c 'mount -t tmpfs -o size=8m,nr_inodes=3 none "$1" || exit 77
    "$2" build "$1/a/b" --no-films 2> "$1.err" && exit 0
    ls -A "$1" > "$1.left"; exit 1' - "$dir/m" "$tool" || status=$?
  if [ "$status" != 77 ]; then
    [ "$status" = 1 ] || { echo "a build without inodes ended with status $status"; exit 1; }
    grep -qF "Cannot lock folder \"$dir/m/a/b\". No space left on device" "$dir/m.err" ||
      { echo "a build without inodes says: $(cat "$dir/m.err")"; exit 1; }
    [ ! -s "$dir/m.left" ] || { echo "a build without inodes left $(cat "$dir/m.left")"; exit 1; }
  fi
fi

# A path that Windows-1252 cannot hold is refused, naming it, rather than
# written under another name.
mkdir "$dir/u"
if "$tool" decipher "$dir/good/graphics.dat" "$dir/u/łódź.bin" 2> "$dir/err"; then echo "łódź.bin written"; exit 1; fi
grep -qF "Windows-1252 cannot hold OUT \"$dir/u/łódź.bin\"" "$dir/err"
if "$tool" scenario "$dir/u/łódź" a.scn 2> "$dir/err"; then echo "a scenario in łódź"; exit 1; fi
grep -qF "Windows-1252 cannot hold DATADIR \"$dir/u/łódź\"" "$dir/err"
if "$tool" scenario "$dir/good" ł.scn 2> "$dir/err"; then echo "ł.scn written"; exit 1; fi
grep -qF "Windows-1252 cannot hold NAME \"ł.scn\"" "$dir/err"
[ -z "$(ls -A "$dir/u")" ] || { echo "written: $(ls "$dir/u")"; exit 1; }

# A listing that does not reach standard output fails, saying why: on a
# full disk, and past a file-size limit.
if "$tool" list "$dir/good/globals.dat" > /dev/full 2> "$dir/err"; then echo "listed into a full disk"; exit 1; fi
grep -qF "orvandia-data: Cannot write standard output. No space left on device" "$dir/err"
status=0
# A limit of one block, not none, and the listing appended past it: a
# program built with ThreadSanitizer writes a file of its own as it starts,
# before any code of the program runs, and the system ends it there at a
# limit of none.
printf '%512s' '' > "$dir/listed"
err=$( (ulimit -f 1; exec "$tool" list "$dir/good/graphics.dat") 2>&1 >> "$dir/listed") || status=$?
case $status/$err in
  "1/orvandia-data: Cannot write standard output. File too large") ;;
  *) echo "a listing past the limit ended with status $status: $err"; exit 1 ;;
esac

# Two runs writing one file at once each write their own temporary file:
# both succeed, and the file is one of theirs, whole.
"$tool" decipher "$dir/good/globals.dat" "$dir/globals.plain"
"$tool" decipher "$dir/good/sounds.dat" "$dir/sounds.plain"
for round in 1 2 3 4 5 6 7 8 9 10; do
  "$tool" decipher "$dir/good/globals.dat" "$dir/both" & a=$!
  "$tool" decipher "$dir/good/sounds.dat" "$dir/both" & b=$!
  wait $a || { echo "the first writer failed in round $round"; exit 1; }
  wait $b || { echo "the second writer failed in round $round"; exit 1; }
  cmp -s "$dir/both" "$dir/globals.plain" || cmp -s "$dir/both" "$dir/sounds.plain" ||
    { echo "round $round left a mixed file"; exit 1; }
done

# A scenario's name is a name in the scenario archive, nothing that leaves it.
: > "$dir/err"
ls -R "$dir" > "$dir/before"
for bad in ../../x "$dir/x" "" a/b 'a\b' c:x .. . 12345678901234567890123456789012; do
  if "$tool" scenario "$dir/data" "$bad" 8 8 1 1 1 2> "$dir/err"; then printf "scenario \"%s\" written\n" "$bad"; exit 1; fi
  grep -qF "NAME must be 1 to 31 characters" "$dir/err"
done
ls -R "$dir" | diff "$dir/before" -
echo ok
