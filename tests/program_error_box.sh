#!/bin/sh
# program_error_box.sh PROGRAM DATATOOL
# On a virtual X display of 800 by 600: a damaged archive in a data folder
# whose path is 4,000 characters long stops the start with an error box
# that names the archive. The box lies within the screen, the message is on
# standard error whole; SIGTERM closes the box within a second and ends the
# program, and after a SIGKILL the box goes as fast. Then, with the demo
# data and a damaged first mission, "Neues Spiel" shows "Error creating
# game!" in a box that fits, and standard error gives the cause beside it,
# naming the mission's file. Skipped (77) without xvfb-run or xdotool.
if [ "$1" = "--inside" ]; then
  . "$(dirname "$0")/program_waits.sh"
  cd "$2" || exit 1
  data=$(cat datapath)
  status=0

  # The box: a window of the program's title without the window class that
  # the program's own window has.
  box() {
    xwininfo -root -children 2>/dev/null | awk '/"Orvandia": \(\)/ {print $1; found = 1} END {exit !found}'
  }
  # Starts the program, its standard error into the file $1, and waits for
  # its box, up to four minutes: a sanitized program on a busy machine
  # starts slowly.
  start_with_box() {
    cp long.ini data.ini
    ./orvandia 2>"$1" &
    pid=$!
    end=$(( $(now_ms) + 240000 ))
    while ! box >/dev/null && kill -0 $pid 2>/dev/null && [ "$(now_ms)" -lt "$end" ]; do sleep 0.1; done
    box >/dev/null
  }
  # The box's place and size as x, y, w and h; fails where it does not lie
  # within the screen.
  box_fits() {
    eval "$(xwininfo -id "$(box)" | awk -F: '/Absolute upper-left X/ {print "x=" $2+0} /Absolute upper-left Y/ {print "y=" $2+0}
                                            /Width/ {print "w=" $2+0} /Height/ {print "h=" $2+0}')"
    echo "the box: $w x $h at $x, $y"
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 800 ] && [ $((y + h)) -le 600 ]
  }
  # Waits up to a second for the condition; fails when it still does not hold.
  within_a_second() {
    end=$(( $(now_ms) + 1000 ))
    while ! eval "$1"; do
      [ "$(now_ms)" -lt "$end" ] || return 1
      sleep 0.02
    done
  }
  # Waits up to so many milliseconds for the process to end.
  end_program_within() {
    end=$(( $(now_ms) + $2 ))
    while kill -0 "$1" 2>/dev/null; do
      [ "$(now_ms)" -lt "$end" ] || return 1
      sleep 0.02
    done
  }

  if ! start_with_box err; then
    echo "FAILED: no error box came"
    kill -KILL $pid 2>/dev/null
    exit 1
  fi
  message="Invalid data. (archive \"$data/globals.dat\")"
  [ ${#message} -ge 4000 ] || { echo "FAILED: the message has only ${#message} characters"; status=1; }
  grep -qF "Orvandia: $message" err || { echo "FAILED: the message is not on standard error"; status=1; }
  box_fits || { echo "FAILED: the box does not fit the screen"; status=1; }
  # A look at it by hand: ORV_BOX_SCREENSHOT=box.png.
  if [ -n "$ORV_BOX_SCREENSHOT" ]; then
    ffmpeg -v error -y -f x11grab -video_size 800x600 -i "$DISPLAY" -frames:v 1 "$ORV_BOX_SCREENSHOT"
  fi

  # The box goes at once; the program's own teardown follows (a few tenths
  # of a second when optimised, longer when sanitized on a busy machine).
  kill -TERM $pid
  asked=$(now_ms)
  within_a_second "! box >/dev/null" || { echo "FAILED: the box was still there a second after SIGTERM"; status=1; }
  if end_program_within "$pid" 10000; then
    echo "the program ended $(( $(now_ms) - asked )) ms after SIGTERM"
    wait $pid
    rc=$?
    [ $rc -eq 1 ] || { echo "FAILED: exit code $rc after the error"; status=1; }
  else
    echo "FAILED: the program was still there 10 s after SIGTERM"
    kill -KILL $pid 2>/dev/null
    status=1
  fi

  if start_with_box err2; then
    kill -KILL $pid
    within_a_second "! box >/dev/null" || { echo "FAILED: the box outlived the killed program by a second"; status=1; }
  else
    echo "FAILED: no error box came the second time"
    status=1
  fi
  wait $pid 2>/dev/null

  # "Neues Spiel" with a damaged first mission: the menu's first button,
  # clicked until a box comes.
  cp demo.ini data.ini
  ./orvandia --log-startup 2>err3 &
  pid=$!
  if ! wait_startup $pid err3 240; then
    echo "FAILED: the menu never came"
    kill -KILL $pid 2>/dev/null
    exit 1
  fi
  timeout 120 xdotool search --sync --onlyvisible --name "^Orvandia\$" >/dev/null
  i=0
  while [ $i -lt 60 ] && ! box >/dev/null && kill -0 $pid 2>/dev/null; do
    xdotool mousemove 670 144 click 1
    sleep 1
    i=$((i + 1))
  done
  if box >/dev/null; then
    box_fits || { echo "FAILED: the box of the new game does not fit the screen"; status=1; }
    line=$(grep -F "Orvandia: Error creating game! Cause: " err3)
    echo "$line" | grep -qF " (file \"$PWD/demo/scenario/demo1.scn\")" ||
      { echo "FAILED: standard error does not say why the game was not created"; status=1; }
    if [ -n "$ORV_BOX_SCREENSHOT" ]; then
      ffmpeg -v error -y -f x11grab -video_size 800x600 -i "$DISPLAY" -frames:v 1 "${ORV_BOX_SCREENSHOT%.png}-new-game.png"
    fi
  else
    echo "FAILED: no box came for the damaged mission"
    status=1
  fi
  end_program $pid 60 || { echo "FAILED: program exit code $?"; status=1; }
  exit $status
fi

. "$(dirname "$0")/program_waits.sh"
prepare_virtual_display "$1" err err2 err3
# A data folder 4,000 characters long, whose globals archive is no archive;
# the blanks in its names break it into many lines.
data="$work/Daten"
while [ ${#data} -lt 3960 ]; do data="$data/ein Ordner mit langem Namen"; done
data="$data/$(printf '%*s' $((3999 - ${#data})) '' | tr ' ' x)"
mkdir -p "$data" || exit 1
head -c 100 /dev/zero > "$data/globals.dat"
printf '[Main]\r\nDataPath=%s\r\n' "$data" > "$work/long.ini"
echo "$data" > "$work/datapath"
# The demo data, its first mission no scenario: a loose file of zeros in
# its place.
demo_data "$2" "$work/demo" || exit 1
mkdir -p "$work/demo/scenario"
head -c 2000 /dev/zero > "$work/demo/scenario/demo1.scn"
printf '[Main]\r\nDataPath=%s\r\n' "$work/demo" > "$work/demo.ini"
inside_virtual_display "$0"
