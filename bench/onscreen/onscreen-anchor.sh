#!/usr/bin/env bash
# What a viewer sees, timed on a virtual X server's screen by screen-probe:
#  - launch: from starting lmoplayer on a one-picture show to that picture on
#    the screen, next to feh -F showing the same JPEG, in the same run and
#    alternating (1920x1080);
#  - pace: the interval between transition frames on the screen, for a
#    cross-fade (designed step 11 ms) and two tile transitions (20 ms): one
#    growing from the middle, and the heart mask, whose steps are the most
#    scattered; at 1920x1080 and 3840x2160.
# Medians of RUNS runs.
#
# Usage: onscreen-anchor.sh BUILD_DIR   (with bin/lmoplayer, bin/lmotool, bench/screen-probe)
set -euo pipefail

RUNS=${RUNS:-7}
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
work=${WORK:-$(mktemp -d)}
mkdir -p "$work"
player=$build/bin/lmoplayer
tool=$build/bin/lmotool
probe=$build/bench/screen-probe
for p in ffmpeg feh Xvfb; do command -v "$p" >/dev/null || { echo "onscreen-anchor: $p not found" >&2; exit 1; }; done

median() { sort -g | awk '{v[NR]=$1} END {if (NR == 0) print "nan"; else print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# A photo-like JPEG with a magenta square in the middle (what the probe
# waits for), at 1920x1080.
ffmpeg -v error -y -f lavfi -i "testsrc2=size=1920x1080" \
  -vf "drawbox=x=760:y=340:w=400:h=400:color=0xFF00FF:t=fill" -frames:v 1 -q:v 2 "$work/launch.jpg"
cat > "$work/launch.json" <<JSON
{"FileType": 1793, "UserValue": 0, "Slides": [{"Objects": [
 {"Class": "TPVPPicture", "TimingMode": 0, "Duration": 60000, "Placement": [0, 0, 1, 1], "FileName": "$work/launch.jpg",
  "TransitionClass": null}]}]}
JSON
"$tool" build "$work/launch.json" -o "$work/launch.lmo"

launch_case() {
  XVFB_SCREEN=1920x1080x24 "$root/scripts/with-xvfb.sh" bash -c '
    probe=$1 player=$2 work=$3 runs=$4
    for i in $(seq "$runs"); do
      echo "ours $("$probe" launch 960 540 FF00FF 48 -- "$player" "$work/launch.lmo")"
      echo "feh $("$probe" launch 960 540 FF00FF 48 -- feh -F "$work/launch.jpg")"
    done' _ "$probe" "$player" "$work" "$RUNS" > "$work/launch.txt"
  local ours feh
  ours=$(awk '$1 == "ours" {print $2}' "$work/launch.txt" | median)
  feh=$(awk '$1 == "feh" {print $2}' "$work/launch.txt" | median)
  printf 'launch to picture on screen, 1920x1080: lmoplayer %s ms, feh -F %s ms, ratio %.2f\n' \
    "$ours" "$feh" "$(echo "$ours / $feh" | bc -l)"
}

pace_case() {
  local size=$1 transition=$2 name=$3 w h
  w=${size%x*}
  h=${size#*x}
  # A dark blue picture, then a busy one that the transition brings in.
  ffmpeg -v error -y -f lavfi -i "color=c=0x000080:size=$size" -frames:v 1 "$work/a-$size.png"
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=$size" -frames:v 1 "$work/b-$size.png"
  cat > "$work/pace-$name-$size.json" <<JSON
{"FileType": 1793, "UserValue": 0, "Slides": [{"Objects": [
 {"Class": "TPVPPicture", "TimingMode": 0, "Duration": 1500, "Placement": [0, 0, 1, 1], "FileName": "$work/a-$size.png",
  "TransitionClass": null},
 {"Class": "TPVPPicture", "TimingMode": 0, "Duration": 60000, "Placement": [0, 0, 1, 1], "FileName": "$work/b-$size.png",
  "TransitionClass": "$transition"}]}]}
JSON
  "$tool" build "$work/pace-$name-$size.json" -o "$work/pace-$name-$size.lmo"
  XVFB_SCREEN=${size}x24 "$root/scripts/with-xvfb.sh" bash -c '
    probe=$1 player=$2 show=$3 runs=$4 x=$5 y=$6
    for i in $(seq "$runs"); do
      # The first line is the time until the first change, not an interval.
      "$probe" frames "$x" "$y" 000080 8 8 4000 -- "$player" "$show" | tail -n +2 | awk "\$1 < 400" | sed "s/^/$i /"
    done' _ "$probe" "$player" "$work/pace-$name-$size.lmo" "$RUNS" $((w / 2)) $((h / 2)) > "$work/pace-$name-$size.txt"
  local frames med per_run
  frames=$(wc -l < "$work/pace-$name-$size.txt")
  med=$(awk '{print $2}' "$work/pace-$name-$size.txt" | median)
  per_run=$(echo "$frames / $RUNS" | bc -l)
  printf 'pace %-6s %s: median interval between frames on screen %s ms (%.0f frames a run)\n' "$name" "$size" "$med" "$per_run"
}

launch_case
for size in 1920x1080 3840x2160; do
  pace_case "$size" TTPAlphablendingSmootherMMX xfade
  pace_case "$size" TTPBoxCircleGrowTransition tiles
  pace_case "$size" TTPBoxPicEffektHeartTransition heart
done
