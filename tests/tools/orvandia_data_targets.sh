#!/bin/sh
# orvandia_data_targets.sh DATATOOL
# Where the tool's writes land: a path on its command line names exactly
# that file (a backslash is a letter of a name, no other case of its letters
# is taken for it, a link beside a case variant is the one followed), and
# data.ini names no data folder the game would look for elsewhere, nor one
# that was removed; the stream a user asks for (/dev/stdout piped or on a
# file, a FIFO) is written into and never replaced, an output that is the
# run's own input is refused, and a file that is none of these (a socket)
# is refused.
set -e
tool=$1
. "$(dirname "$0")/../demo_data.sh"
. "$(dirname "$0")/../at_exit.sh"
dir=$(mktemp -d)
at_exit 'rm -rf "$dir"' "$dir/err"
demo_data "$tool" "$dir/good"
archive=$dir/good/globals.dat
entry=rules.txt
"$tool" extract "$archive" $entry "$dir/plain"
cd "$dir"

# written PATH: extracted to PATH, it holds the entry.
written() {
  "$tool" extract "$archive" $entry "$1"
  cmp -s "$1" plain || { echo "$1 does not hold the entry"; exit 1; }
}

mkdir out
echo "x" > out/x.bin
written 'out\x.bin'
[ "$(cat out/x.bin)" = x ] || { echo "out/x.bin was written for out\\x.bin"; exit 1; }
echo "notes" > notes.TXT
written notes.txt
[ "$(cat notes.TXT)" = notes ] || { echo "notes.TXT was written for notes.txt"; exit 1; }
# A link of that very name is followed, a case variant beside it stays.
echo "x" > X.DAT
ln -s made.dat x.dat
written x.dat
cmp -s made.dat plain && [ "$(cat X.DAT)" = x ] || { echo "x.dat was not the link"; exit 1; }
ln -s p.loop P.LOOP
ln -s P.LOOP p.loop
echo "loop" > p.LOOP
if "$tool" extract "$archive" $entry p.loop 2> err; then echo "a loop was written through"; exit 1; fi
grep -qF "Too many levels of symbolic links" err
[ "$(cat p.LOOP)" = loop ] || { echo "p.LOOP was written for p.loop"; exit 1; }

# data.ini cannot name a data folder whose path holds a backslash: the game
# reads one there as a separator; nor one with blanks at its ends or a
# control character, which the game's reading drops or breaks at.
mkdir 'data\set' 'data ' "$(printf 'line\nbreak')"
if "$tool" ini . 'data\set' 2> err; then echo "data.ini names data\\set"; exit 1; fi
grep -qF 'DATAPATH must not hold "\"' err
real=$(pwd -P)
for data in 'data ' "$(printf 'line\nbreak')"; do
  if "$tool" ini . "$data" 2> err; then echo "data.ini names \"$data\""; exit 1; fi
  grep -qF "data.ini cannot hold DATAPATH as written" err
done
grep -qF "\"$real/line\x0Abreak\"" err
[ ! -e data.ini ] || { echo "data.ini written"; exit 1; }
# It names the folder the system finds, whatever way the path takes there.
mkdir -p real/sub real/data
ln -s real/sub lnk
"$tool" ini . lnk/../data
grep -qF "DataPath=$real/real/data" data.ini || { echo "data.ini names $(cat data.ini)"; exit 1; }

# Nor a working folder that was removed, whatever took the name its link
# shows.
cp data.ini data.ini.before
mkdir gone "gone (deleted)"
if (cd gone && rmdir "$dir/gone" && exec "$tool" ini "$dir" /proc/self/cwd) 2> err; then
  echo "data.ini names $(cat data.ini)"; exit 1
fi
grep -qF '"/proc/self/cwd" is a folder that was removed' err
cmp data.ini data.ini.before

# Standard output into a pipe, and a FIFO with its reader.
"$tool" extract "$archive" $entry /dev/stdout | cmp - plain
# Standard output that the shell opened on a file is written into where the
# shell left it, appending where it appends; the file stays the file.
printf 'LOG\n' > log
before=$(ls -i log)
"$tool" extract "$archive" $entry /dev/stdout >> log
{ printf 'LOG\n'; cat plain; } | cmp - log
[ "$(ls -i log)" = "$before" ] || { echo "the log was replaced"; exit 1; }
{ echo HEADER; "$tool" extract "$archive" $entry /dev/stdout; echo FOOTER; } > framed
{ echo HEADER; cat plain; echo FOOTER; } | cmp - framed
# An output that is the run's own input is refused, and the input stays:
# by its name, or through a descriptor the archive was opened on.
cp "$archive" archive.before
for out in "$archive" /dev/fd/3; do
  if "$tool" extract "$archive" $entry "$out" 3>&- 2> err; then echo "the archive was written as $out"; exit 1; fi
done
if "$tool" extract "$archive" $entry /dev/stdout >&- 2> err; then echo "the archive was written as stdout"; exit 1; fi
grep -qF "Cannot create file \"/dev/stdout\". Is descriptor 1, which is not open for writing" err
cmp "$archive" archive.before
# Without standard output, a run that writes a file of its own ends well.
"$tool" extract "$archive" $entry closed.out >&-
cmp closed.out plain
mkfifo fifo
cat fifo > from-fifo & reader=$!
"$tool" extract "$archive" $entry fifo
wait $reader
cmp from-fifo plain
[ -p fifo ] || { echo "the FIFO was replaced"; exit 1; }
# A socket is no file to write.
python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' sock
if "$tool" extract "$archive" $entry sock 2> err; then echo "the socket was written"; exit 1; fi
grep -qF "Cannot create file \"$dir/sock\". Is a socket" err || grep -qF "Cannot create file \"sock\". Is a socket" err
[ -S sock ] || { echo "the socket was replaced"; exit 1; }
if [ -n "$(find . -name '.*.tmp')" ]; then echo "left $(find . -name '.*.tmp')"; exit 1; fi
echo ok
