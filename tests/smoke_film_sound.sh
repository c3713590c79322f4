#!/bin/sh
# smoke_film_sound.sh PROGRAM DATATOOL
# The program plays films at start-up into SDL's disk audio driver, whose
# file is a pipe that keeps everything written; the sound is then measured
# in windows of 0.1 s. Each demo film is a steady tone of its own pitch, so
# each must show as one unbroken loud stretch of that pitch and of the
# film's length. The intros' places hold the first intro and two story
# films.
set -e
. "$(dirname "$0")/program_waits.sh"
work=$(mktemp -d)
listener=""
trap '[ -n "$listener" ] && kill "$listener" 2>/dev/null; rm -rf "$work"' EXIT
cp "$1" "$work/orvandia"
demo_data "$2" "$work/data"
"$2" ini "$work" "$work/data"
for story in mission1 final defeat1 defeat2 defeat3 defeat4; do
  [ -s "$work/data/Video/$story.mpg" ] || { echo "FAILED: the demo has no $story.mpg"; exit 1; }
done
cp "$work/data/Video/mission1.mpg" "$work/data/Video/intro2.mpg"
cp "$work/data/Video/defeat1.mpg" "$work/data/Video/intro3.mpg"

mkfifo "$work/sound.pipe"
# Opened for reading and writing, the pipe never ends between the sound
# devices that the program opens one after the other.
cat 0<>"$work/sound.pipe" >"$work/sound.raw" &
listener=$!
set +e
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.pipe" "$work/orvandia" --log-startup 2>"$work/log" &
pid=$!
if ! wait_startup "$pid" "$work/log" 240; then
  echo "FAILED: the menu never came"
  cat "$work/log"
  end_program "$pid" 60
  exit 1
fi
end_program "$pid" 120 || { echo "FAILED: program exit code $?"; exit 1; }
set -e
kill "$listener"
wait "$listener" 2>/dev/null || true
listener=""

status=0
grep -q "^video: playing .*/Video/intro1.mpg$" "$work/log" ||
  { echo "FAILED: the film's path is not logged as the system writes it"; cat "$work/log"; status=1; }

# Each window as its left channel's loudness (RMS) and pitch (from its
# zero crossings).
od -An -v -td2 -w4 "$work/sound.raw" | awk '
  { sum += $1 * $1; if (n > 0 && (($1 >= 0) != (last >= 0))) cross++; last = $1; n++ }
  n == 4410 { printf "%d %d\n", sqrt(sum / n), cross * 5; sum = 0; n = 0; cross = 0 }' >"$work/windows"

# film NAME PITCH TENTHS: the windows of the pitch at the tone's full
# loudness (about 5650) form one unbroken stretch of the film's length; a
# pause of a hundredth of a second takes a window below. Where a film starts
# or ends, a window of tone and silence may count beside it.
film() {
  set -- $(awk -v hz="$2" '
    { match_ = $1 > 4800 && $2 > hz * 0.95 && $2 < hz * 1.05 }
    match_ { if (run == 0) start = NR; run++; if (run > best) { best = run; from = start; to = NR } }
    !match_ { run = 0 }
    { at[NR] = match_ }
    END {
      stray = 0
      for (i = 1; i <= NR; i++) if (at[i] && (i < from - 2 || i > to + 2)) stray++
      printf "%d %d %d %d\n", best, from, to, stray
    }' "$work/windows") "$1" "$2" "$3"
  echo "$5: $1 windows of $6 Hz in one stretch, from window $2 to $3"
  if [ "$1" -lt $(($7 - 2)) ] || [ "$1" -gt $(($7 + 1)) ] || [ "$4" -gt 0 ]; then
    echo "FAILED: $5 should sound for $7 tenths of a second without a pause"
    status=1
  fi
}
film intro1 440 30
film mission1 587 16
film defeat1 294 16
exit $status
