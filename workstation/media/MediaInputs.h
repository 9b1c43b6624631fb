#pragma once
// What a media file may make FFmpeg open: the file itself and nothing else. Only the file
// protocol, so a name is never taken for a network address or a "concat:" list, and only
// demuxers of media containers and raw streams: a playlist (HLS, DASH), a concat script or an
// image sequence names other files, which a desk that imports one file must never read.
// The probe (MediaProbe) and every ffmpeg run on a clip's file go by the same lists.

#include <string>
#include <vector>

namespace workstation::media {

inline constexpr const char* kMediaProtocols = "file";
inline constexpr const char* kMediaFormats =
    "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,mxf,gxf,lxf,avi,dv,mpegts,mpeg,mpegvideo,m4v,h264,hevc,flv,asf,ogg,"
    "wav,w64,aiff,caf,mp3,aac,ac3,flac,r3d,"
    // Subtitles name no other file; they are read only to be refused for holding no picture
    // or sound, which is the reason a user needs.
    "srt,webvtt,ass";
// Of the others, those that name other files or streams to read: their refusal says so.
inline constexpr const char* kListingFormats = "hls,applehttp,dash,concat,imf,image2,webm_dash_manifest,sdp";

// The file as FFmpeg's URL: "file:" before it, so no part of the name chooses a protocol.
std::string MediaInputUrl(const std::string& file);
// ffmpeg's arguments that open the file as its input, the lists applied ("-i" and the URL last).
std::vector<std::string> FfmpegInputArgs(const std::string& file);

}  // namespace workstation::media
