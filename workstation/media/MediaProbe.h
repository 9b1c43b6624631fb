#pragma once
// What a media file holds, read in-process with libavformat: its picture's frame rate and
// length, and its sound's channel count. Nothing is decoded; only the container is read.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace workstation::media {

struct FrameRate {
    int num = 0;
    int den = 1;
    bool operator==(const FrameRate&) const = default;
};

// The timecode a file gives its picture's first frame, as read; nothing is judged yet.
struct TimecodeReading {
    std::string label;    // "10:00:00:00", "01:00:00;00" as the file writes it; empty: none found
    FrameRate rate;       // the rate the timecode counts at; 0/1 when the file does not say
    std::string source;   // where it was found: "the timecode track", "the MPEG-2 GOP header" ...
    std::string reel;     // the reel or tape name; empty when the file names none
    std::string problem;  // why the file's timecode cannot be trusted: it jumps, it is damaged
};

struct MediaFacts {
    bool hasPicture = false;
    FrameRate rate;  // picture frames per second (frames, not fields); the average
                     // when the rate is variable
    bool interlaced = false;
    bool variableRate = false;  // the picture's frames do not come at one steady rate
    std::uint32_t pictureFrames = 0;
    double durationSeconds = 0;
    int width = 0;
    int height = 0;
    // Summed over every sound stream: a camera file often carries each channel as a stream.
    std::uint32_t audioChannels = 0;
    std::uint32_t audioStreams = 0;
    TimecodeReading timecode;
};

struct MediaProbeResult {
    std::optional<MediaFacts> facts;
    std::string error;  // why the file is not usable, when facts is empty
};

MediaProbeResult ProbeMediaFile(const std::filesystem::path& path);

// "25", "29.97", "23.976", "120" ...
std::string FrameRateText(FrameRate rate);

}  // namespace workstation::media
