#!/bin/sh
# orvandia_data_failed_writes.sh DATATOOL
# Writes that fail part way, as on a full disk: a file-size limit whose
# signal is ignored makes the write fail with the system's reason. Whatever
# the command, the file that was there stays as it was, no piece of the new
# one and no temporary file is left, and the error names the file and why.
set -e
tool=$1
. "$(dirname "$0")/../demo_data.sh"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
demo_data "$tool" "$dir/good"
cp -R "$dir/good" "$dir/data"

# limited BLOCKS ARGS...: the tool with files limited to BLOCKS blocks (512 or
# 1024 bytes, as the shell counts them); the status lands in $status, the
# error output in $err.
limited() {
  blocks=$1
  shift
  status=0
  err=$( (trap '' XFSZ; ulimit -f "$blocks"; exec "$tool" "$@") 2>&1 >/dev/null) || status=$?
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
# The ground picture is written first, and fails: the scenario stays too.
cp "$dir/data/scenario/$name" "$dir/scenario.before"
fails 64 "$dir/data/scenario/$ground" scenario "$dir/data" $name 16 16 4 4 1 8
cmp "$dir/data/scenario/$name" "$dir/scenario.before"
rm -r "$dir/data/scenario"
# The archives are written one after the other: those before the failing one
# are whole and new (the same as the good ones), the rest as they were.
fails 1024 "$dir/data/graphics.dat" build "$dir/data"
diff -r "$dir/good" "$dir/data"

# A scenario's name is a name in the scenario archive, nothing that leaves it.
: > "$dir/err"
ls -R "$dir" > "$dir/before"
for bad in ../../x "$dir/x" "" a/b 'a\b' c:x .. . 12345678901234567890123456789012; do
  if "$tool" scenario "$dir/data" "$bad" 8 8 1 1 1 2> "$dir/err"; then printf "scenario \"%s\" written\n" "$bad"; exit 1; fi
  grep -qF "NAME must be 1 to 31 characters" "$dir/err"
done
ls -R "$dir" | diff "$dir/before" -
echo ok
