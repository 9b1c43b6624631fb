#!/usr/bin/env bash
# Makes the media files the media tests import, once: each picture frame shows its own number
# as a row of 16 blocks across the top half (bit 0 on the left, white for 1), so a test can read
# which frame it sees; sound channel k is a sine of amplitude (k+1)/10, so its peaks tell the
# channels apart. Usage: make-test-media.sh FOLDER
set -euo pipefail
source "$(dirname "$0")/media-folder.sh"

# The numbered picture at a rate, for a number of seconds.
picture() {
  echo "color=c=gray:s=64x36:r=$1:d=$2,format=gray,geq=lum='if(lt(Y,18),255*mod(floor(N/pow(2,floor(X/4))),2),128)',scale=640:360:flags=neighbor,format=yuv420p"
}
# Sound of a number of channels for a number of seconds.
sound() {
  local expr="" k
  for ((k = 0; k < $1; k++)); do
    expr+="${expr:+|}$(( k + 1 ))/10*sin(2*PI*(220+110*$k)*t)"
  done
  echo "aevalsrc='$expr':s=48000:d=$2"
}
# video FILE RATE SECONDS CHANNELS [extra encoder options]
video() {
  local file=$1 rate=$2 seconds=$3 channels=$4
  shift 4
  local audio=()
  [ "$channels" -gt 0 ] && audio=(-f lavfi -i "$(sound "$channels" "$seconds")" -c:a pcm_s16le)
  ff -f lavfi -i "$(picture "$rate" "$seconds")" "${audio[@]}" \
     -c:v libx264 -preset ultrafast -g 50 "$@" -movflags +faststart "$file"
}

video p25_2ch.mov 25 4 2
video df2997_8ch.mov 30000/1001 62 8
video p30_0ch.mov 30 2 0
video p24_2ch.mov 24 2 2
video p50_8ch.mov 50 2 8
video df5994_2ch.mov 60000/1001 62 2
# The camera's start timecode, for the viewer's source timecode.
video tc25_2ch.mov 25 4 2 -timecode 10:00:00:00 -metadata:s:v reel_name=A001
video tcdf2997_2ch.mov 30000/1001 4 2 -timecode 01:00:00\;00
video p25_long.mov 25 62 2  # beside the 59.94 one in the seek benchmark
video i50_0ch.mov 25 2 0 -flags +ildct+ilme -x264opts tff=1 -field_order tt
ff -f lavfi -i "$(sound 8 3)" -c:a pcm_s16le sound_8ch.wav

# Files no clip is made of, or only with --standard.
video r23976.mov 24000/1001 2 2
video r48.mov 48 1 0
video r120.mov 120 1 0
ff -f lavfi -i "$(picture 25 4)" -vf "select='lt(mod(n,5),2)'" -fps_mode vfr \
   -c:v libx264 -preset ultrafast vfr.mkv
printf 'just some text, no media\n' > notes.txt
printf '1\n00:00:00,000 --> 00:00:01,000\nsubtitle only\n' > subtitles.srt
# A copy that stopped at a third, its index (at the front) promising the whole.
head -c $(( $(stat -c %s p25_2ch.mov) / 3 )) p25_2ch.mov > truncated.mov
# A copy that stopped before its index, which sits at the end.
ff -f lavfi -i "$(picture 25 2)" -c:v libx264 -preset ultrafast index_at_end.mov
head -c $(( $(stat -c %s index_at_end.mov) * 2 / 3 )) index_at_end.mov > no_index.mov
rm index_at_end.mov
mkdir folder.mov
touch empty.mov

made
