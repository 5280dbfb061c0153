#!/usr/bin/env bash
# CPU per shown frame of our movie device playing a 10 s 1080p H.264 file
# into a 1920x1080 panel and a 10 s 4K file into a 1920x1080 panel, in real
# time with sound on SDL's dummy output, next to mpv playing the same files
# in the same run (CPU from /usr/bin/time), twice: with --vo=null (decoding
# only: it converts nothing) and with the work a software renderer does for
# a 1920x1080 BGRA panel (--vf=lavfi=[scale=1920:1080,format=bgra]), which is
# what our device does. Runs alternate; medians of RUNS.
#
# Usage: mpv-anchor.sh BENCH_DIR   (the folder holding video-playback)
set -euo pipefail

RUNS=${RUNS:-5}
bench=$1/video-playback
work=${WORK:-$(mktemp -d)}
mkdir -p "$work"
for tool in ffmpeg mpv /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "mpv-anchor: $tool not found (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

make_file() {
  local size=$1 preset=$2 tone=$3 out=$4
  [ -f "$out" ] && return
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=${size}:rate=30:duration=10" \
    -f lavfi -i "sine=frequency=${tone}:sample_rate=48000:duration=10" \
    -c:v libx264 -preset "$preset" -pix_fmt yuv420p -c:a aac -ac 2 -b:a 128k -shortest -movflags +faststart "$out"
}
make_file 1920x1080 veryfast 440 "$work/v1080.mp4"
make_file 3840x2160 ultrafast 330 "$work/v2160.mp4"

median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
field() { sed -n "s/.*$1=\([0-9.-]*\).*/\1/p"; }

for file in v1080 v2160; do
  ours_cpu=() ours_frames=() ours_first=() mpv_cpu=() mpv_sw=()
  for ((i = 0; i < RUNS; ++i)); do
    line=$("$bench" "$work/$file.mp4" 1920x1080)
    ours_cpu+=("$(field cpu_s <<<"$line")")
    ours_frames+=("$(field frames <<<"$line")")
    ours_first+=("$(field first_picture_ms <<<"$line")")
    /usr/bin/time -o "$work/time" -f "%U %S" mpv --no-config --really-quiet --vo=null --ao=null "$work/$file.mp4" >/dev/null 2>&1
    mpv_cpu+=("$(tail -1 "$work/time" | awk '{print $1 + $2}')")
    /usr/bin/time -o "$work/time" -f "%U %S" mpv --no-config --really-quiet --vo=null --ao=null \
      "--vf=lavfi=[scale=1920:1080,format=bgra]" "$work/$file.mp4" >/dev/null 2>&1
    mpv_sw+=("$(tail -1 "$work/time" | awk '{print $1 + $2}')")
  done
  oc=$(printf '%s\n' "${ours_cpu[@]}" | median)
  of=$(printf '%s\n' "${ours_frames[@]}" | median)
  ofirst=$(printf '%s\n' "${ours_first[@]}" | median)
  mc=$(printf '%s\n' "${mpv_cpu[@]}" | median)
  ms=$(printf '%s\n' "${mpv_sw[@]}" | median)
  echo "$file: ours ${oc} s CPU for ${of} of 300 frames (min $(printf '%s\n' "${ours_frames[@]}" | sort -g | head -1)), first picture ${ofirst} ms"
  echo "  mpv decoding only ${mc} s: ratio $(echo "$oc / $mc" | bc -l | cut -c1-5); mpv scaling and converting to BGRA ${ms} s: ratio $(echo "$oc / $ms" | bc -l | cut -c1-5)"
  echo "  ours per run: ${ours_cpu[*]}; mpv: ${mpv_cpu[*]}; mpv converting: ${mpv_sw[*]}; frames: ${ours_frames[*]}"
done
