#!/bin/sh
# orvandia_data_fat_runs.sh DATATOOL
# A data set on FAT (an image mounted through FUSE), which makes no files
# without a name, cannot rename without replacing and links nothing: three
# runs of `scenario` at once take turns and all write; a run waits for
# another process that holds the lock file and takes it over once that
# process is killed; and no lock file or temporary name is left.
set -e
tool=$1
if [ "$(id -u)" != 0 ] || [ ! -c /dev/fuse ] || ! command -v fusefat > /dev/null || ! command -v mkfs.vfat > /dev/null; then
  echo "skipped: a FAT image is made by mkfs.vfat and mounted by root through fusefat"
  exit 0
fi
dir=$(mktemp -d)
holder=
trap '[ -z "$holder" ] || kill -9 "$holder" 2>/dev/null || :
      umount "$dir/fat" 2>/dev/null || :
      rm -rf "$dir"' EXIT
truncate -s 32M "$dir/fat.img"
mkfs.vfat "$dir/fat.img" > /dev/null
mkdir "$dir/fat"
fusefat -o rw+ "$dir/fat.img" "$dir/fat" > "$dir/mount.log" 2>&1 || :
mountpoint -q "$dir/fat" || { echo "the FAT image is not mounted: $(cat "$dir/mount.log")"; exit 1; }
set=$dir/fat/set
mkdir "$set"

for n in 1 2 3; do
  "$tool" scenario "$set" "s$n.scn" 8 8 1 1 1 > /dev/null 2> "$dir/err$n" &
  eval "run$n=\$!"
done
for n in 1 2 3; do
  eval "wait \$run$n" || { echo "run $n of three at once: $(cat "$dir/err$n")"; exit 1; }
done
test -f "$set/scenario/s1.scn" && test -f "$set/scenario/s2.scn" && test -f "$set/scenario/s3.scn"

# Another process holds the lock file (made where it is missing), telling
# who holds it as the tool's runs do, until it is killed.
python3 -c '
import fcntl, os, sys, time
held = open(sys.argv[1], "a+")
fcntl.flock(held, fcntl.LOCK_EX)
fcntl.lockf(held, fcntl.LOCK_SH, 1, 1)
open(sys.argv[2], "w").write("held\n")
time.sleep(600)
' "$set/.orvandia.lock" "$dir/holds" & holder=$!
end=$(($(date +%s) + 60))
until [ -s "$dir/holds" ]; do
  if [ "$(date +%s)" -gt $end ]; then echo "the holder took no lock"; exit 1; fi
  sleep 0.1
done
"$tool" scenario "$set" w.scn 8 8 1 1 1 > /dev/null 2> "$dir/held.err" & run=$!
end=$(($(date +%s) + 60))
until grep -qF "waiting for the write lock on \"$set/.orvandia.lock\", which process $holder holds" "$dir/held.err"; do
  if [ "$(date +%s)" -gt $end ]; then echo "the run does not wait: $(cat "$dir/held.err")"; exit 1; fi
  sleep 0.1
done
kill -9 $holder
wait $holder 2> /dev/null || :
holder=
wait $run || { echo "the killed holder's lock not taken over: $(cat "$dir/held.err")"; exit 1; }
test -f "$set/scenario/w.scn"
[ "$(ls -A "$set")" = scenario ] || { echo "left in the data set: $(ls -A "$set")"; exit 1; }
if ls -A "$set/scenario" | grep -q '\.tmp$'; then echo "left: $(ls -A "$set/scenario")"; exit 1; fi
echo ok
