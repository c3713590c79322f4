#!/bin/sh
# smoke_quit_computer_turn.sh PROGRAM DATATOOL REPLAYTOOL
# On a virtual X display: a save of the data tool's largest generated map
# (128 by 128 fields, 300 groups) is loaded from the menu's load page, Enter
# ends the human's turn without a question (the settings file says so), and
# while the computer player plans its long turn the program is asked to end
# (SIGTERM). It ends in order and soon: the computer's thread looks up from
# its planning instead of finishing the turn first, and the settings file
# stays as it was written. Skipped (77) without xvfb-run or xdotool.
if [ "$1" = "--inside" ]; then
  . "$(dirname "$0")/program_waits.sh"
  cd "$2" || exit 1
  ./orvandia --log-actions --log-startup 2>log &
  pid=$!
  status=0
  if ! wait_startup "$pid" log 240; then
    echo "FAILED: the menu never came"
    end_program $pid 60
    exit 1
  fi
  timeout 120 xdotool search --sync --onlyvisible --name "^Orvandia\$" >/dev/null ||
    { echo "FAILED: the window was never shown"; status=1; }
  sleep 1
  # The only save.
  load_first_save log || { echo "FAILED: the save was not loaded"; status=1; }
  mark=$(wc -l <log)
  sleep 1
  i=0
  while [ $i -lt 40 ] && ! tail -n +"$((mark + 1))" log | grep -q "^action 1 "; do
    xdotool mousemove 400 300 key Return
    wait_for "^action 1 " "$mark" 5
    i=$((i + 1))
  done
  # The computer's turn announces itself with a result record, then plans.
  if ! wait_for "^action 3 1 " "$mark" 240; then
    echo "FAILED: the computer's turn did not begin"
    status=1
  fi
  sleep 1
  asked=$(now_ms)
  end_program $pid 120
  rc=$?
  took=$(( $(now_ms) - asked ))
  echo "the program ended $took ms after it was asked to"
  [ $rc -eq 0 ] || { echo "FAILED: program exit code $rc"; status=1; }
  # A sanitized program ends within seconds; one that finished the computer's
  # turn first would take minutes.
  if [ $took -gt 15000 ]; then
    echo "FAILED: the program took $took ms to end during the computer's turn"
    status=1
  fi
  cmp -s orvandia.ini settings.kept || { echo "FAILED: the settings file changed"; status=1; }
  exit $status
fi

# The map, a save of its first turn, and settings as the options page
# writes them, with no question at the end of a turn.
. "$(dirname "$0")/program_waits.sh"
prepare_virtual_display "$1" log
demo_data "$2" "$work/data" || exit 1
"$2" ini "$work" "$work/data" || exit 1
"$2" scenario "$work/data" big.scn 128 128 300 3000 8 1 || exit 1
printf 'seed 1\nscenario big.scn\nsave 05.sav\n' >"$work/save.txt"
"$3" "$work/data" "$work/save.txt" >/dev/null || exit 1
rm -f "$work"/data/Save/auto*.sav
"$3" settings "$work" || exit 1
sed -e 's/^ConfirmEndTurn=1/ConfirmEndTurn=0/' -e 's/^MusicVolume=100/MusicVolume=37/' "$work/orvandia.ini" \
  >"$work/settings.kept"
cp "$work/settings.kept" "$work/orvandia.ini"
inside_virtual_display "$0"
