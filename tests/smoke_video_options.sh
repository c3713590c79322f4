#!/bin/sh
# smoke_video_options.sh PROGRAM DATATOOL
# On a virtual X display: the intro films play at start-up and Escape skips
# one (the film that is no video is passed over, and one whose pictures or
# whose sound come in a codec that is not played is named on standard error
# with its codec, where ffmpeg can encode them; it says so where not), then
# the menu's "Optionen" page opens, a click lowers the music volume and "OK" writes it into
# orvandia.ini; the program ends in order. Skipped (77) without xvfb-run or
# xdotool.
if [ "$1" = "--inside" ]; then
  . "$(dirname "$0")/program_waits.sh"
  cd "$2" || exit 1
  ./orvandia --log-startup 2>log &
  pid=$!
  status=0
  # Escape while a film plays, until one was skipped or the menu came.
  end=$(( $(now_ms) + 240000 ))
  while ! grep -q "skipped by the player" log && ! grep -q "^startup: first frame of the menu" log &&
    [ "$(now_ms)" -lt "$end" ] && kill -0 $pid 2>/dev/null; do
    if grep -q "^video: playing" log; then
      xdotool mousemove 400 300 key Escape
    fi
    sleep 0.1
  done
  grep -q "^video: intro[12].mpg skipped by the player" log || { echo "FAILED: no film was skipped"; status=1; }
  if ! wait_startup "$pid" log 240; then
    echo "FAILED: the menu never came"
    end_program $pid 60
    exit 1
  fi
  grep -q "^video: intro3.mpg skipped, it cannot be played" log ||
    { echo "FAILED: the film that is none was not passed over"; status=1; }
  if [ -f data/Video/lossless ]; then
    grep -qF "Film \"$PWD/data/Video/intro2.mpg\" skipped: its picture codec \"ffv1\" cannot be played." log ||
      { echo "FAILED: the film in a codec that is not played was not named with its codec"; status=1; }
    grep -qF "Film \"$PWD/data/Video/intro1.mpg\" plays silent: its sound codec \"flac\" cannot be played." log ||
      { echo "FAILED: the film whose sound is not played was not named with its codec"; status=1; }
  fi
  timeout 120 xdotool search --sync --onlyvisible --name "^Orvandia\$" >/dev/null ||
    { echo "FAILED: the window was never shown"; status=1; }
  # "Optionen", then the music slider's left arrow, then "OK"; again until
  # the settings file shows a lower music volume.
  i=0
  while [ $i -lt 30 ] && ! grep -q "^MusicVolume=[0-9][0-9]\?\s*$" orvandia.ini 2>/dev/null; do
    xdotool mousemove 670 394 click 1
    sleep 0.5
    xdotool mousemove 150 141 click 1
    sleep 0.3
    xdotool mousemove 216 546 click 1
    sleep 0.5
    i=$((i + 1))
  done
  grep -q "^MusicVolume=[0-9][0-9]\?\s*$" orvandia.ini 2>/dev/null ||
    { echo "FAILED: the music volume was not lowered and kept"; status=1; cat orvandia.ini; }
  end_program $pid 120 || { echo "program exit code $?"; exit 1; }
  exit $status
fi

. "$(dirname "$0")/program_waits.sh"
prepare_virtual_display "$1" log
demo_data "$2" "$work/data" || exit 1
"$2" ini "$work" "$work/data" || exit 1
# The second intro film in a codec that films do not come in, the first
# with its sound in one. An ffmpeg that has the encoders must write them.
if ! command -v ffmpeg >/dev/null 2>&1; then
  echo "ffmpeg missing: the film in another codec is not tried"
elif ! ffmpeg -hide_banner -encoders 2>/dev/null | grep -q "^ V[^ ]* ffv1 " ||
  ! ffmpeg -hide_banner -encoders 2>/dev/null | grep -q "^ A[^ ]* flac "; then
  echo "ffmpeg cannot encode ffv1 or flac: the films in other codecs are not tried"
elif ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=25:duration=0.4 -c:v ffv1 -f matroska \
  "$work/data/Video/intro2.mpg" &&
  ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=25:duration=2 -f lavfi -i sine=duration=2 \
    -c:v mpeg4 -c:a flac -f matroska "$work/data/Video/intro1.mpg"; then
  touch "$work/data/Video/lossless"
else
  echo "FAILED: ffmpeg could not write the films in ffv1 and flac"
  exit 1
fi
inside_virtual_display "$0"
