#pragma once
// The work of one media job: a clip's proxy, thumbnail strip or waveform peaks made by ffmpeg
// from the clip's media file into the cache, under a temporary name renamed when whole.
//
// The proxy is what a browser plays: H.264 in MP4, 360 lines, a key frame every 10 frames and
// no reordered frames so a seek lands fast and exactly, at the rate of the clip's standard so
// that its frame n is the clip's frame n; the first sound stream as stereo AAC.
// The thumbnail strip is one JPEG of kThumbnails pictures side by side, evenly over the clip.
// The peaks file holds, per block of 1/kPeakBlocksPerSecond s and per channel, the lowest and
// highest sample (signed bytes of full scale 127):
//   "TGPK", then channels, blocks per second and block count as 32-bit little-endian numbers,
//   then for each block, for each channel, min and max.

#include "workstation/library/LibraryStore.h"
#include "workstation/library/MediaJob.h"
#include "workstation/media/MediaCache.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace workstation::media {

inline constexpr int kThumbnails = 24;
inline constexpr int kPeakBlocksPerSecond = 100;

struct MediaJobResult {
    enum class Kind { done, failed, cancelled } kind = Kind::failed;
    std::string message;
};

// progress gets 0 to 100 as the work advances. The clip must have a media file.
MediaJobResult DoMediaJob(const library::ClipInfo& clip, library::MediaJobKind kind, const MediaCache& cache,
                          const std::function<void(double)>& progress, const std::atomic<bool>& cancel);

// The ffmpeg arguments (after the program's own) that make the clip's proxy at target; empty
// when the clip's file cannot be read. For measuring the job beside a bare ffmpeg run.
std::vector<std::string> ProxyArguments(const library::ClipInfo& clip, const std::string& target);

}  // namespace workstation::media
