#!/bin/sh
# lobby_two_processes.sh PEER ORVANDIA_DATA [fight|quiet]
# Two processes on 127.0.0.1 meet through the main menu: one hosts the demo's
# network scenario, the other finds it, both take parties and confirm, play
# two rounds with a move each (PEER is lobby_peer), and must end in the same
# state; neither leaves before both have told theirs, since a machine that
# leaves ends the other's game. With "fight" (PEER is network_fight_peer) a
# third process joins as a watcher, and the two players fight until the
# scenario ends: it must end on every machine with the same winner, each
# player and the watcher told by a page, no player left to give orders once
# told, and no machine told by a message box that the network game broke
# off. With "quiet" (PEER is network_quiet_peer) the three meet on a
# generated scenario in which both players end every turn until the quiet
# rounds decide, once with the host as the first party and once as the
# second: each player reads the outcome in its own turn, the first party's
# with the note that the game ends in the other's turn, each page stays
# open in its reader's turn until read, the watcher reads it after the end,
# every screen shows the outcome once (the watcher sees the parties' other
# pages as they are read), and the watcher's map never shows a sight of
# nothing. Every wait is bounded
# generously: on a busy machine a process may starve for seconds.
set -u
. "$(dirname "$0")/../../demo_data.sh"
peer=$1
data=$2
mode=${3:-}
work=$(mktemp -d)
pids=""
cleanup() {
  for p in $pids; do kill -KILL "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for f in "$work"/*.out; do echo "--- $f"; cat "$f"; done
  exit 1
}
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
wait_for() {
  end=$(( $(now_ms) + $3 * 1000 ))
  while ! grep -aq "$2" "$1" 2>/dev/null; do
    [ "$(now_ms)" -gt "$end" ] && return 1
    sleep 0.01
  done
}

demo_data "$data" "$work/data" || fail "data"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# start_game SUFFIX GUESTS [SCENARIO HOSTPARTY GUESTPARTY]: the host (its
# output in host$SUFFIX.out) and a guest meet, and with GUESTS 2 a watcher
# too; each leaves once done$SUFFIX is there.
start_game() {
  suffix=$1
  guests=$2
  shift 2
  "$peer" "$work/data" host "$work/done$suffix" --guests="$guests" ${1:+--scenario="$1" --party="$2"} >"$work/host$suffix.out" 2>&1 &
  host=$!
  pids="$pids $host"
  wait_for "$work/host$suffix.out" "^PORT " 120 || fail "the host did not open its game"
  port=$(sed -n 's/^PORT //p' "$work/host$suffix.out")
  "$peer" "$work/data" join "$port" "$work/done$suffix" ${3:+--party="$3"} >"$work/guest$suffix.out" 2>&1 &
  guest=$!
  pids="$pids $guest"
  [ "$guests" = 2 ] || return 0
  "$peer" "$work/data" watch "$port" "$work/done$suffix" >"$work/watcher$suffix.out" 2>&1 &
  watcher=$!
  pids="$pids $watcher"
}

# end_game SUFFIX: the three machines' games end, and they leave.
end_game() {
  for side in guest host watcher; do
    wait_for "$work/$side$1.out" "^MESSAGES " 480 || fail "the $side's game did not end"
  done
  touch "$work/done$1"
  wait "$guest" || fail "the guest failed"
  wait "$host" || fail "the host failed"
  wait "$watcher" || fail "the watcher failed"
}

# quiet_game HOSTPARTY: one game of three machines on the quiet scenario.
quiet_game() {
  n=$1
  start_game "$n" 2 quiet.scn "$n" $((3 - n))
  end_game "$n"
  for side in host guest watcher; do
    out="$work/$side$n.out"
    echo "$side (host party $n):"
    grep -a "^PARTY\|^SHOWN .*Runden\|^TOLD .*Runden\|^HELD\|^ENDED\|^BLIND\|^WINNER\|^MESSAGE" "$out"
    grep -aq "^MESSAGES 0$" "$out" || fail "the $side's game broke off"
    [ "$(grep -a "^WINNER " "$out")" = "WINNER 1" ] || fail "the $side did not end with the first party's win"
    told=$(grep -a "^TOLD .*Runden lang" "$out")
    [ "$(echo "$told" | grep -c .)" = 1 ] || fail "the $side was not told the outcome once"
    # What the screen shows, whoever reads it: the reader's own page alone.
    shown=$(grep -a "^SHOWN .*Runden lang" "$out")
    [ "$(echo "$shown" | grep -c .)" = 1 ] || fail "the $side's screen did not show the outcome once"
    [ "${shown#SHOWN}" = "${told#TOLD}" ] || fail "the $side's screen showed another outcome than the one read"
    party=$(sed -n 's/^PARTY //p' "$out")
    if [ "$side" = watcher ]; then
      grep -aq "^BLIND" "$out" && fail "the watcher's map showed a sight of nothing"
      # Told by the scenario's end, after both players read theirs.
      sed -n '/^ENDED/,$p' "$out" | grep -aq "^TOLD .*Runden lang" || fail "the watcher was told before the end"
      echo "$told" | grep -aq "sobald" && fail "the watcher was told that the game goes on"
      # The parties' other pages it sees as they are read.
      for p in 1 2; do
        grep -aq "^SHOWN 1 $p: Willkommen!$" "$out" || fail "the watcher was not shown party $p's welcome"
      done
      continue
    fi
    # In the round after the quiet ones (24 on 8 by 8 fields), in the
    # reader's own turn, the page held open there until read.
    echo "$told" | grep -aq "^TOLD 25 $party:" || fail "the $side was not told in its own turn of round 25"
    grep -aq "^HELD 25 $party$" "$out" || fail "the $side's page did not wait in its turn for its reader"
    if [ "$party" = 1 ]; then
      echo "$told" | grep -aq "Das Spiel endet, sobald Gegner am Zug ist\.$" || fail "the first party was not told to wait"
    else
      echo "$told" | grep -aq "sobald" && fail "the second party was told to wait"
    fi
  done
}

if [ "$mode" = quiet ]; then
  # The pages are Windows-1252: matched byte-wise.
  export LC_ALL=C
  # Three towns on 8 by 8 fields, two of the first party's, and no group:
  # nothing ever falls, and the first party holds more towns.
  "$data" scenario "$work/data" quiet.scn 8 8 0 0 3 1 >/dev/null || fail "the scenario"
  quiet_game 1
  quiet_game 2
  echo ok
  exit 0
fi
if [ "$mode" = fight ]; then
  start_game "" 2
  end_game ""
  for side in host guest watcher; do
    echo "$side:"
    grep -a "^TOLD\|^PLAYABLE\|^WINNER\|^MESSAGE" "$work/$side.out"
    # The pages are Windows-1252: "." matches their umlauts only byte-wise.
    LC_ALL=C grep -aq "^TOLD .*hat keine Einheit mehr" "$work/$side.out" || fail "the $side was not told"
    grep -aq "^PLAYABLE" "$work/$side.out" && fail "the $side's player could play on after the outcome"
    grep -aq "^MESSAGES 0$" "$work/$side.out" || fail "the $side's game broke off"
  done
  a=$(grep -a "^WINNER " "$work/host.out")
  for side in guest watcher; do
    [ "$a" = "$(grep -a "^WINNER " "$work/$side.out")" ] || fail "the host and the $side end with different winners"
  done
  case "$a" in "WINNER 1" | "WINNER 2") ;; *) fail "no party won" ;; esac
  echo ok
  exit 0
fi
start_game "" 1
wait_for "$work/guest.out" "^STATE " 240 || fail "the guest did not finish"
wait_for "$work/host.out" "^STATE " 240 || fail "the host did not finish"
touch "$work/done"
wait "$guest" || fail "the guest failed"
wait "$host" || fail "the host failed"
grep "^LISTED" "$work/guest.out"
a=$(grep "^STATE " "$work/host.out")
b=$(grep "^STATE " "$work/guest.out")
echo "host:  $a"
echo "guest: $b"
[ "$a" = "$b" ] || fail "the machines differ"
echo ok
