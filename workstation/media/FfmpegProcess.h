#pragma once
// The ffmpeg program as a child process: its standard output read line by line or as bytes,
// its standard error kept for the message of a failure. The child dies with the thread that
// started it, so a tgedit that is killed leaves no ffmpeg writing on.

#include <atomic>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace workstation::media {

struct FfmpegOutcome {
    bool completed = false;  // exited with status 0
    bool cancelled = false;  // stopped because the cancel flag was raised
    std::string message;     // why it failed: ffmpeg's last complaint, or the start failure
};

// Runs "ffmpeg args...", handing its standard output to onOutput as it comes. Checks cancel
// every fifth of a second and kills the child once it is raised.
FfmpegOutcome RunFfmpeg(const std::vector<std::string>& args,
                        const std::function<void(std::span<const char>)>& onOutput, const std::atomic<bool>& cancel);

// Splits output into lines for callbacks that read "key=value" progress lines.
class LineSplitter {
public:
    explicit LineSplitter(std::function<void(const std::string&)> onLine) : m_onLine(std::move(onLine)) {}
    void operator()(std::span<const char> bytes);

private:
    std::function<void(const std::string&)> m_onLine;
    std::string m_partial;
};

}  // namespace workstation::media
