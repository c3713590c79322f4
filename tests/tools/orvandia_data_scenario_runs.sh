#!/bin/sh
# orvandia_data_scenario_runs.sh DATATOOL
# Runs of `scenario` into one data set take turns: of two names that differ
# only in case, started at once, one is taken and the other refused; a run
# whose data folder another process holds says what it waits for and waits,
# and a failed one names the folders it made that are left; a user who may
# only read the data set holds back no run; a data set exchanged with
# another folder meanwhile is judged by what the folder it locked holds;
# what one user's run makes in a shared data set, the next user's goes on
# with, and nobody else. A run killed between putting the ground picture
# and the scenario in place is no obstacle to the same command afterwards,
# whatever ran between.
set -e
. "$(dirname "$0")/../at_exit.sh"
tool=$1
dir=$(mktemp -d)
others=
letgo=
# Whatever still waits is told to let go, at once or not at all.
at_exit 'for p in $others; do kill "$p" 2>/dev/null || :; done
         [ -z "$letgo" ] || timeout 5 sh -c "echo > \"\$1\"" sh "$letgo" || :
         rm -rf "$dir"' "$dir/err1" "$dir/err2" "$dir/held.err" "$dir/on.err" "$dir/x.err" "$dir/err"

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

# waited SECONDS FILE TEXT: FILE came to hold TEXT within SECONDS.
waited() {
  end=$(($(date +%s) + $1))
  until grep -qF "$3" "$2" 2>/dev/null; do
    if [ "$(date +%s)" -gt $end ]; then echo "no \"$3\" in $2: $(cat "$2" 2>/dev/null)"; return 1; fi
    sleep 0.1
  done
}

# hold LOCKFILE FIFO: another process holds the lock file (made where it
# is missing) until a line comes through FIFO, telling who holds it as
# the tool's runs do; "$dir/holds" says when it does.
hold() {
  rm -f "$dir/holds"
  python3 -c '
import fcntl, os, sys
held = open(sys.argv[1], "a+")
fcntl.flock(held, fcntl.LOCK_EX)
fcntl.lockf(held, fcntl.LOCK_SH, 1, 1)
held.write("%d\n" % os.getpid())
held.flush()
open(sys.argv[2], "w").write("held\n")
open(sys.argv[3]).read()
' "$1" "$dir/holds" "$2" & holder=$!
  others="$others $holder"
  waited 60 "$dir/holds" held
}

# Another process holds the data set's lock file until told to let go.
mkdir "$dir/held"
mkfifo "$dir/go"
hold "$dir/held/.orvandia.lock" "$dir/go"
"$tool" scenario "$dir/held" w.scn 8 8 1 1 1 2> "$dir/held.err" & run=$!
waited 60 "$dir/held.err" "orvandia-data: waiting for the write lock on \"$dir/held/.orvandia.lock\", which process $holder holds, before writing into $dir/held"
if [ -e "$dir/held/scenario" ]; then echo "written while another process held the folder"; exit 1; fi
echo > "$dir/go"
wait $holder
wait $run
test -f "$dir/held/scenario/w.scn"
if [ -e "$dir/held/.orvandia.lock" ]; then echo "the lock file stayed"; exit 1; fi

# A failed build names the folders it made that it could not remove: one
# made on its way to a data set that another process held, and that got
# a file meanwhile.
mkdir "$dir/on"
hold "$dir/held/.orvandia.lock" "$dir/go"
( ulimit -f 1024; exec "$tool" build "$dir/on/made/../../held" ) > /dev/null 2> "$dir/on.err" & run=$!
waited 60 "$dir/on.err" "orvandia-data: waiting for the write lock"
touch "$dir/on/made/put"
echo > "$dir/go"
wait $holder
if wait $run; then echo "a build past the file-size limit succeeded"; exit 1; fi
grep -qF "These folders it made are left: \"$dir/on/made\"" "$dir/on.err" ||
  { echo "a failed build says: $(cat "$dir/on.err")"; exit 1; }
test -f "$dir/on/made/put"
if [ -e "$dir/held/.orvandia.lock" ]; then echo "the lock file stayed"; exit 1; fi

# What a run decides by, it reads where it writes: a data set exchanged
# with another folder while the run waits for its lock is judged by what
# the folder it locked holds (a user's own scenario, not generated), which
# stays, and the other folder gets nothing.
mkdir -p "$dir/p/d/scenario" "$dir/p/e"
echo "the user's own" > "$dir/p/d/scenario/x.scn"
hold "$dir/p/d/.orvandia.lock" "$dir/go"
"$tool" scenario "$dir/p/d" x.scn 8 8 1 1 1 2> "$dir/x.err" & run=$!
waited 60 "$dir/x.err" "waiting for the write lock"
python3 -c '
import ctypes, os, sys
libc = ctypes.CDLL(None, use_errno=True)
if libc.renameat2(-100, sys.argv[1].encode(), -100, sys.argv[2].encode(), 2) != 0:
    sys.exit(os.strerror(ctypes.get_errno()))
' "$dir/p/d" "$dir/p/e"
echo > "$dir/go"
wait $holder
if wait $run; then echo "a user's own scenario was replaced: $(ls -l "$dir/p/e/scenario")"; exit 1; fi
grep -qF "is not a scenario generated under the name \"x.scn\"" "$dir/x.err"
[ "$(cat "$dir/p/e/scenario/x.scn")" = "the user's own" ] || { echo "x.scn was written"; exit 1; }
[ -z "$(ls -A "$dir/p/d")" ] || { echo "the other folder got $(ls -A "$dir/p/d")"; exit 1; }

# A user who may only read the data set cannot hold it back: neither by a
# lock on the folder nor on a file in it.
if [ "$(id -u)" = 0 ] && command -v runuser > /dev/null; then
  chmod 755 "$dir"
  mkdir "$dir/read"
  mkfifo -m 666 "$dir/letgo"
  runuser -u nobody -- flock "$dir/read" sh -c 'read line < "$1"' sh "$dir/letgo" > /dev/null 2>&1 & reader=$!
  letgo="$dir/letgo"
  end=$(($(date +%s) + 60))
  while flock -n "$dir/read" true; do
    if [ "$(date +%s)" -gt $end ]; then echo "the reader took no lock"; exit 1; fi
    sleep 0.1
  done
  if runuser -u nobody -- sh -c ': >> "$1/.orvandia.lock"' sh "$dir/read" 2> /dev/null; then
    echo "a reader made the lock file"; exit 1
  fi
  timeout 180 "$tool" scenario "$dir/read" r.scn 8 8 1 1 1 > /dev/null 2> "$dir/read.err" ||
    { echo "a reader held back the run: $(cat "$dir/read.err")"; exit 1; }
  if grep -q waiting "$dir/read.err"; then echo "waited for a reader"; exit 1; fi
  echo > "$letgo"
  letgo=
  wait $reader
else
  echo "skipped: a second user needs root and runuser"
fi

# What one user's run makes in a data set that several users write, the
# next user's run goes on with: the first run makes the scenario folder,
# and another user's run writes there too, under the usual mask.
if [ "$(id -u)" = 0 ] && command -v setpriv > /dev/null; then
  chmod 755 "$dir"
  mkdir -m 1777 "$dir/shared"
  for user in 65534 65533; do
    ( umask 022; exec setpriv --reuid=$user --regid=$user --clear-groups \
        "$tool" scenario "$dir/shared" "u$user.scn" 8 8 1 1 1 ) > /dev/null 2> "$dir/shared.err" ||
      { echo "user $user could not write into the shared data set: $(cat "$dir/shared.err")"; exit 1; }
  done
  test -f "$dir/shared/scenario/u65533.scn"
  # And nobody else: in a data set of mode 0755 whose group may not write
  # it, a run of its owner, or of root, with the mask 002 makes a scenario
  # folder that a member of the group cannot write either.
  for maker in owner root; do
    mkdir -m 755 "$dir/u0755$maker"
    chown 65534:65530 "$dir/u0755$maker"
    as=
    [ $maker = root ] || as="setpriv --reuid=65534 --regid=65534 --groups=65530"
    ( umask 002; exec $as "$tool" scenario "$dir/u0755$maker" f.scn 8 8 1 1 1 ) > /dev/null 2> "$dir/u0755.err" ||
      { echo "the $maker could not write into the data set: $(cat "$dir/u0755.err")"; exit 1; }
    [ "$(stat -c %a:%u "$dir/u0755$maker/scenario")" = 755:65534 ] ||
      { echo "the $maker's scenario folder is $(stat -c %a:%u:%g "$dir/u0755$maker/scenario")"; exit 1; }
    if setpriv --reuid=65533 --regid=65533 --groups=65530 touch "$dir/u0755$maker/scenario/theirs" 2> /dev/null; then
      echo "a member of the group, who may not write the data set, wrote into the $maker's scenario folder"; exit 1
    fi
  done
else
  echo "skipped: a second user needs root and setpriv"
fi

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
# Whatever ran between: the leftover scenario gone, another scenario
# written. The picture is still known as the one this command makes, and
# only that command replaces it.
mkdir -p "$dir/cut2/scenario"
cp "$dir"/done/scenario/g*.bkg "$dir/cut2/scenario/"
"$tool" scenario "$dir/cut2" other.scn 8 8 1 1 1 4 > /dev/null
if "$tool" scenario "$dir/cut2" k.scn 12 12 1 1 1 3 2> "$dir/err"; then echo "another picture took the place"; exit 1; fi
grep -qF "choose another name" "$dir/err"
"$tool" scenario "$dir/cut2" k.scn 8 8 1 1 1 3 > /dev/null
for f in "$dir"/done/scenario/*; do cmp "$f" "$dir/cut2/scenario/$(basename "$f")"; done
echo ok
