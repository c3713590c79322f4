#!/bin/sh
# smoke_film_sound.sh PROGRAM DATATOOL
# The program plays films at start-up into SDL's disk audio driver, whose
# file is a pipe that keeps everything written; the sound is then cut into
# stretches at its pauses. Each demo film is a steady tone of its own pitch,
# so each must show as one loud stretch of that pitch and of the film's
# length. The intros' places hold the first intro and two story films.
set -e
. "$(dirname "$0")/program_waits.sh"
work=$(mktemp -d)
listener=""
at_exit '[ -n "$listener" ] && kill "$listener" 2>/dev/null; rm -rf "$work"' "$work/log"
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
  { echo "FAILED: the film's path is not logged as the system writes it"; status=1; }

# The left channel as stretches of sound between pauses, a pause being a
# millisecond or more of near silence: each stretch of 10 ms or more as its
# start and length in seconds, its pitch (from its zero crossings) and its
# loudness (RMS). Measured from where the sound starts and stops, a film's
# stretch does not depend on where the films fall in the output.
od -An -v -td2 -w4 "$work/sound.raw" | awk '
  function take(v, at) {
    if (n == 0) first = at
    else if ((v >= 0) != (last >= 0)) cross++
    sum += v * v; last = v; n++
  }
  function end_stretch() {
    if (n >= 441) printf "%.4f %.4f %d %d\n", first / 44100, n / 44100, cross * 44100 / (2 * n), sqrt(sum / n)
    n = 0; sum = 0; cross = 0
  }
  $1 > -64 && $1 < 64 {
    if (++quiet <= 44) held[quiet] = $1
    if (quiet == 44) end_stretch()
    next
  }
  {
    # A near-silent moment shorter than a pause belongs to the stretch.
    if (quiet < 44 && n > 0) for (i = 1; i <= quiet; i++) take(held[i], NR - 1 - quiet + i)
    quiet = 0
    take($1, NR - 1)
  }
  END { end_stretch() }' >"$work/stretches"

# film NAME PITCH TENTHS: the film's tone at its full loudness (about 5650)
# is one stretch of that pitch, as long as the film to 0.05 s (the sound
# comes in blocks of 26 ms); a pause in it, or its sound heard again,
# makes more than one or a shorter one.
film() {
  verdict=$(awk -v hz="$2" -v tenths="$3" '
    $3 > hz * 0.95 && $3 < hz * 1.05 && $4 > 4800 { n++; at = $1; length_ = $2 }
    END {
      printf "%d stretch%s of %d Hz", n, n == 1 ? "" : "es", hz
      if (n == 1) printf ", %.3f s long from %.3f s", length_, at
      ok = n == 1 && length_ > tenths / 10 - 0.05 && length_ < tenths / 10 + 0.05
      print (ok ? "" : " FAILED")
    }' "$work/stretches")
  echo "$1: $verdict"
  case "$verdict" in
    *FAILED)
      echo "FAILED: $1 should sound for $(($3 / 10)).$(($3 % 10)) s without a pause; the stretches heard:"
      cat "$work/stretches"
      status=1
      ;;
  esac
}
film intro1 440 30
film mission1 587 16
film defeat1 294 16
exit $status
