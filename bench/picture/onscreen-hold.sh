#!/usr/bin/env bash
# On a virtual X screen: how late a picture's transition shows its first
# frame after a 2 s object (a rectangle of 0x804020 over the stage), for each
# PLAYER given, alternating, RUNS times per show and screen size. The time is
# read off the screen (one pixel in the middle, polled every 0.5 ms): from the
# rectangle appearing to the first changed frame, minus the 2000 ms the
# rectangle is held. The screen is read by bench/onscreen's screen-probe
# (PROBE, else bench/screen-probe in the first PLAYER's build tree).
#
# The show: a rectangle of another colour for 1000 ms (the window settles),
# a rectangle of 0x804020 for 2000 ms, then the picture over the whole stage
# with a cross-fade (lmotool build makes it from JSON).
# Usage: onscreen-hold.sh SHOW.lmo PLAYER [PLAYER...]
#   (SCREENS="1920x1080 3840x2160" RUNS=5 by default)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
show=$1
shift
RUNS=${RUNS:-5}
SCREENS=${SCREENS:-1920x1080 3840x2160}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
probe=${PROBE:-$(dirname "$1")/../bench/screen-probe}
[ -x "$probe" ] || { echo "onscreen-hold: no screen-probe at $probe (build with -DLMO_BENCH=ON, or set PROBE)" >&2; exit 1; }

median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

for screen in $SCREENS; do
  w=${screen%x*} h=${screen#*x}
  declare -A late=()
  for ((i = 0; i < RUNS; ++i)); do
    for player in "$@"; do
      # The probe starts the player, waits for the rectangle's colour in the
      # middle and prints the milliseconds to each change of the middle row
      # after it: the first is the transition's first frame.
      XVFB_SCREEN=${screen}x24 SDL_AUDIODRIVER=dummy LMO_DATA_DIR=${LMO_DATA_DIR:-} \
        "$here/../../scripts/with-xvfb.sh" "$probe" frames $((w / 2)) $((h / 2)) 804020 0 1 4000 -- \
        "$player" --once --mute "$show" > "$work/log" 2>/dev/null || true
      ms=$(awk 'NR == 1 { printf "%.1f\n", $1 - 2000; exit }' "$work/log")
      late[$player]+="${ms:-nan} "
    done
  done
  for player in "$@"; do
    m=$(tr ' ' '\n' <<<"${late[$player]}" | grep -v '^$' | median)
    echo "$screen $player late_ms_median=$m runs: ${late[$player]}"
  done
  unset late
done
