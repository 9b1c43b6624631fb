#pragma once
// The soundbites as timed cues, shared by the subtitle writers and readers: which entries
// become cues, and the cue timing line.

#include "workstation/exchange/ExchangeLog.h"
#include "workstation/exchange/FrameRate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace workstation::exchange {

struct CueTimes {
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
};

// Entries without a soundbite have nothing to show; they are reported and left out.
bool IsCue(const Entry& entry, int number, std::vector<Loss>& losses);

// Appends "00:00:01,001 --> 00:00:10,010" (SubRip: ',') or with '.' (WebVTT); a cue ending
// before it starts is written with no duration.
void AppendCueTiming(std::string& text, const FrameRate& rate, const Entry& entry, char separator, int number,
                     std::vector<Loss>& losses);

// The cue's frames, each time taken to the nearest frame; a time that is not a frame's start as
// the writers give it (rounded to the millisecond) is reported, once for the cue.
std::pair<std::int64_t, std::int64_t> CueFrames(const FrameRate& rate, const CueTimes& times, int number,
                                                const std::string& where, std::vector<Loss>& losses);

// The times of a timing line; anything after the end time (WebVTT cue settings) is ignored.
// hours are optional in WebVTT ("MM:SS.mmm").
std::optional<CueTimes> ReadCueTiming(std::string_view line, char separator, bool hoursOptional);

}  // namespace workstation::exchange
