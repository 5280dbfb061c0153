#!/usr/bin/env bash
# Export speed as a multiple of real time: the demo at 1920x1080, 30 fps,
# with veryfast and ultrafast, and a show that plays a 10 s 1080p video;
# next to ffmpeg encoding the same frames from PNG files (written by
# lmotool export --format png) with the same x264 settings, in the same run.
# Medians of RUNS runs. The ffmpeg route is timed for its encoding alone
# (the PNGs already exist), so it is the cheaper side of the comparison.
#
# Usage: export-anchor.sh LMOTOOL
set -euo pipefail

RUNS=${RUNS:-3}
lmotool=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
work=${WORK:-$(mktemp -d)}
mkdir -p "$work"
command -v ffmpeg >/dev/null || { echo "export-anchor: ffmpeg not found" >&2; exit 1; }

median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
now() { date +%s.%N; }

# The video show: one slide that plays a 10 s 1080p H.264 file full screen.
if [ ! -f "$work/video.lmo" ]; then
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=10" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=10" \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -ac 2 -shortest "$work/v1080.mp4"
  cat > "$work/video.json" <<JSON
{"FileType": 1793, "UserValue": 0, "Slides": [{"Objects": [
 {"Class": "TPVPVideo", "TimingMode": 0, "Duration": 0, "Placement": [0, 0, 1, 1], "FileName": "$work/v1080.mp4"}]}]}
JSON
  "$lmotool" build "$work/video.json" -o "$work/video.lmo"
fi

run_case() {
  local name=$1 show=$2 preset=$3
  local ours=() anchor=() show_s frames
  rm -rf "$work/png"
  "$lmotool" export "$show" -o "$work/png" --format png --size 1920x1080 --fps 30 2>/dev/null
  frames=$(ls "$work/png" | wc -l)
  show_s=$(echo "$frames / 30" | bc -l)
  for ((i = 0; i < RUNS; ++i)); do
    local t0 t1
    t0=$(now); "$lmotool" export "$show" -o "$work/out.mp4" --size 1920x1080 --fps 30 --preset "$preset" 2>/dev/null; t1=$(now)
    ours+=("$(echo "$t1 - $t0" | bc -l)")
    t0=$(now)
    ffmpeg -v error -y -framerate 30 -i "$work/png/frame-%06d.png" -c:v libx264 -preset "$preset" -crf 23 \
      -pix_fmt yuv420p -threads 2 "$work/anchor.mp4"
    t1=$(now)
    anchor+=("$(echo "$t1 - $t0" | bc -l)")
  done
  local o a
  o=$(printf '%s\n' "${ours[@]}" | median)
  a=$(printf '%s\n' "${anchor[@]}" | median)
  printf '%-22s %5d frames (%5.1f s): export %6.2f s = %5.2fx real time; ffmpeg from PNGs %6.2f s = %5.2fx; per frame ours/ffmpeg %.2f\n' \
    "$name" "$frames" "$show_s" "$o" "$(echo "$show_s / $o" | bc -l)" "$a" "$(echo "$show_s / $a" | bc -l)" "$(echo "$o / $a" | bc -l)"
}

run_case "demo veryfast" "$root/examples/demo/demo.lmo" veryfast
run_case "demo ultrafast" "$root/examples/demo/demo.lmo" ultrafast
run_case "1080p video veryfast" "$work/video.lmo" veryfast
