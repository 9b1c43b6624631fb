#!/usr/bin/env bash
# Makes the footage corpus, once per build folder: short files as cameras, phones and editing
# encoders write them (reordered frames, open GOPs, intra codecs in MOV and MXF, interlaced
# MPEG-2, a timecode track, VP9 in WebM) at each standard's rate with AAC, PCM and Opus sound,
# a phone's variable-rate picture, and standard-looking files at rates of no standard.
# Usage: make-footage-corpus.sh FOLDER
set -euo pipefail
source "$(dirname "$0")/media-folder.sh"

# picture RATE FRAMES [SIZE]: a moving test picture of a number of frames.
picture() { echo "testsrc2=s=${3:-160x90}:r=$1,trim=end_frame=$2"; }
# sound CHANNELS SECONDS: channel k a sine of its own pitch.
sound() {
  local expr="" k
  for ((k = 0; k < $1; k++)); do
    expr+="${expr:+|}0.$(( k + 1 ))*sin(2*PI*(220+110*$k)*t)"
  done
  local layout=mono
  [ "$1" -eq 2 ] && layout=stereo
  [ "$1" -eq 8 ] && layout=7.1
  echo "aevalsrc='$expr':s=48000:d=$2:c=$layout"
}
x265() { echo -c:v libx265 -tag:v hvc1 -x265-params log-level=error:"$1"; }

# clip FILE RATE FRAMES CHANNELS AUDIO-CODEC [picture encoder options]
clip() {
  local file=$1 rate=$2 frames=$3 channels=$4 acodec=$5
  shift 5
  local seconds
  seconds=$(awk -v f="$frames" -v r="$rate" 'BEGIN { split(r, p, "/"); d = p[2] ? p[2] : 1; printf "%.6f", f * d / p[1] }')
  local audio=()
  [ "$channels" -gt 0 ] && audio=(-f lavfi -i "$(sound "$channels" "$seconds")" -c:a "$acodec")
  ff -f lavfi -i "$(picture "$rate" "$frames")" "${audio[@]}" "$@" "$file"
}

# H.264 as x264 writes it by default: B-frames, a B-pyramid, and (here) open GOPs.
clip h264_25.mp4 25 50 2 aac -c:v libx264 -preset veryfast
clip h264_opengop_2997.mp4 30000/1001 60 1 aac -c:v libx264 -x264-params open_gop=1:keyint=24
clip h264_5994.mp4 60000/1001 120 8 aac -c:v libx264 -preset veryfast
clip h264_30.mov 30 60 8 pcm_s16le -c:v libx264 -preset veryfast -bf 3
clip h264_50.mkv 50 100 2 aac -c:v libx264 -preset veryfast
# HEVC as x265 writes it: B-frames and open GOPs by default.
clip hevc_25.mp4 25 50 2 aac $(x265 keyint=24)
clip hevc_5994.mov 60000/1001 120 1 pcm_s24le $(x265 keyint=30:open-gop=1)
# Intra codecs of editing: ProRes and DNxHR, in MOV and in MXF with a track per channel.
clip prores_25.mov 25 25 2 pcm_s24le -c:v prores_ks -profile:v 2 -s 320x180
ff -r 25 -i prores_25.mov -map 0:v -map 0:a -c copy prores_25.mxf
clip dnxhr_24.mov 24 24 2 pcm_s16le -c:v dnxhd -profile:v dnxhr_lb -pix_fmt yuv422p -s 320x180
ff -f lavfi -i "$(picture 50 50 320x180)" -f lavfi -i "$(sound 2 1)" -filter_complex "[1:a]channelsplit[l][r]" \
   -map 0:v -map '[l]' -map '[r]' -c:v dnxhd -profile:v dnxhr_lb -pix_fmt yuv422p -c:a pcm_s16le dnxhr_50.mxf
# MPEG-2 50i as a broadcast camera records it: 25 interlaced frames, top field first, long GOP,
# eight mono tracks.
ff -f lavfi -i "$(picture 50 100 720x576),interlace=scan=tff" -f lavfi -i "$(sound 8 2)" \
   -filter_complex "[1:a]channelsplit=channel_layout=7.1[a1][a2][a3][a4][a5][a6][a7][a8]" \
   -map 0:v -map '[a1]' -map '[a2]' -map '[a3]' -map '[a4]' -map '[a5]' -map '[a6]' -map '[a7]' -map '[a8]' \
   -c:v mpeg2video -flags +ilme+ildct -top 1 -g 12 -bf 2 -b:v 4M -c:a pcm_s16le mpeg2_50i.mxf
# A timecode track beside the picture, as editors and cameras write it.
clip timecode_2997.mov 30000/1001 60 2 pcm_s16le -c:v libx264 -preset veryfast -timecode 01:00:00\;00
# Start timecodes as cameras record them: 10:00:00:00 at 25 with a reel name, 01:00:00;00
# drop-frame at 29.97 and 59.94, in MOV (a timecode track) and in MXF (the material package and
# the MPEG-2 GOP headers).
clip tc25.mov 25 50 2 pcm_s16le -c:v libx264 -preset veryfast -timecode 10:00:00:00 -metadata:s:v reel_name=A001
clip tcdf2997.mov 30000/1001 60 2 pcm_s16le -c:v libx264 -preset veryfast -timecode 01:00:00\;00
clip tcdf5994.mov 60000/1001 120 2 pcm_s16le -c:v libx264 -preset veryfast -timecode 01:00:00\;00
clip tc25.mxf 25 50 2 pcm_s16le -c:v mpeg2video -g 12 -bf 2 -s 320x180 -timecode 10:00:00:00
clip tcdf2997.mxf 30000/1001 60 2 pcm_s16le -c:v mpeg2video -g 12 -bf 2 -s 320x180 -timecode 01:00:00\;00
clip tcdf5994.mxf 60000/1001 120 2 pcm_s16le -c:v mpeg2video -g 12 -bf 2 -s 320x180 -timecode 01:00:00\;00
# Timecodes not to be trusted: one past 24 hours, and MPEG-2 whose GOP headers jump to
# 12:00:00:00 where two recordings were joined.
clip tc_past24.mov 25 25 0 none -c:v libx264 -preset veryfast -timecode 25:00:00:00
ff -f lavfi -i "$(picture 25 48 320x180)" -c:v mpeg2video -g 12 -bf 2 -timecode 10:00:00:00 first.m2v
ff -f lavfi -i "$(picture 25 48 320x180)" -c:v mpeg2video -g 12 -bf 2 -timecode 12:00:00:00 second.m2v
cat first.m2v second.m2v > joined.m2v
ff -r 25 -i joined.m2v -c copy tc_jump.mxf
rm first.m2v second.m2v joined.m2v
# VP9 and Opus in WebM, as browsers and web services write them.
clip vp9_30.webm 30 60 2 libopus -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 200k
clip vp9_24.webm 24 48 8 libopus -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 200k
clip vp9_2997.webm 30000/1001 60 1 libopus -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 200k

# A phone's picture: portrait, 30 frames per second nominal in a 600 time base, with frames
# dropped and late where the light or the load made the camera slow.
phone() {
  local file=$1 seconds=$2
  shift 2
  ff -f lavfi -i "testsrc2=s=90x160:r=30:d=$seconds" -f lavfi -i "$(sound 2 "$seconds")" \
     -vf "settb=1/600,setpts='N*20+6*eq(mod(N,5),2)',select='not(eq(mod(n,20),13))'" -fps_mode vfr \
     -c:v libx264 -preset veryfast -enc_time_base 1/600 -c:a aac -video_track_timescale 600 "$@" "$file"
}
phone phone_vfr.mp4 3
phone phone_vfr.mov 2

# Ordinary files at rates of no standard.
clip h264_23976.mp4 24000/1001 48 2 aac -c:v libx264 -preset veryfast
clip h264_60.mp4 60 120 2 aac -c:v libx264 -preset veryfast

made
