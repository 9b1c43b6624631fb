#pragma once
// A piece of background work on a clip's media file: its proxy, its thumbnail strip or its
// waveform peaks, as the library keeps it.

#include <cstdint>
#include <string>

namespace workstation::library {

enum class MediaJobKind { proxy, thumbnails, peaks };
enum class MediaJobState { queued, running, done, failed, cancelled };

struct MediaJob {
    std::int64_t id = 0;
    std::string clipGuid;
    MediaJobKind kind = MediaJobKind::proxy;
    MediaJobState state = MediaJobState::queued;
    double progress = 0;  // 0 to 100
    std::string message;  // why it failed
    std::int64_t updatedMs = 0;
};

const char* MediaJobKindName(MediaJobKind kind);
const char* MediaJobStateName(MediaJobState state);

}  // namespace workstation::library
