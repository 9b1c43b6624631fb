#pragma once
// The real frame rate behind a video standard, and the conversions the exchange formats need:
// timecode labels as the log page writes and reads them, milliseconds and rational seconds.

#include "workstation/exchange/ExchangeLog.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace workstation::exchange {

// fps is the timecode's frames per second; the frames really run at num/den per second
// (30000/1001 for the 29.97 drop-frame family).
struct FrameRate {
    int fps = 0;
    std::int64_t num = 0;
    std::int64_t den = 1;
    bool drop = false;

    bool operator==(const FrameRate&) const = default;
};

std::optional<FrameRate> FrameRateOf(std::uint32_t standard);

// "30000/1001", "25".
std::string RateText(const FrameRate& rate);
double RateValue(const FrameRate& rate);

// The module's own label of a frame, as the log page shows it.
std::string FrameLabel(std::uint32_t standard, int frames);

// Frame starts in real time, rounded to the nearest millisecond, and back to the nearest frame.
std::int64_t FrameToMilliseconds(const FrameRate& rate, std::int64_t frame);
std::int64_t MillisecondsToFrame(const FrameRate& rate, std::int64_t ms);

// A label "H:MM:SS:FF" (';' or '.' before the frames in drop-frame counting, any number of hour
// digits) counted under counting. nullopt when it is no label at all; labels the counting has no
// frame for are read to the nearest frame and reported in losses.
std::optional<std::int64_t> ReadLabel(std::string_view text, const FrameRate& counting, int entry,
                                      const std::string& where, std::vector<Loss>& losses);

}  // namespace workstation::exchange
