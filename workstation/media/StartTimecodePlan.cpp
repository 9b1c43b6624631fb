/*
 * Decides whether the start timecode read from a media file is kept for a clip, and words the
 * report line about it. PlanStartTimecode stops at the first obstacle: no label, a problem found
 * while reading, or a label that CheckLabel refuses. In those cases start stays empty and only the
 * report is filled. A label that passes is stored with its rate and reel, and SourceStartMismatch
 * then decides whether it is applied as well.
 */
#include "workstation/media/StartTimecodePlan.h"

#include "workstation/library/LibraryStore.h"
#include "workstation/library/SourceTimecode.h"
#include "workstation/media/MediaProbe.h"
#include "workstation/text/Utf8.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace workstation::media {

namespace {

constexpr std::size_t kMaxReelBytes = 128;

std::string RateText(FrameRate rate)
{
    if (rate.num <= 0 || rate.den <= 0)
        return "";
    // 25/1 and 50/2 both give "25", while 30000/1001 leaves a remainder and stays "30000/1001".
    if (rate.num % rate.den == 0)
        return std::to_string(rate.num / rate.den);
    return std::to_string(rate.num) + "/" + std::to_string(rate.den);
}

bool Digits(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Expects text that Digits has passed. CheckLabel hands it two digits at a time, so the value
// cannot exceed 99.
int Number(std::string_view digits)
{
    int value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

// The label with ';' before the frames in drop-frame counting ('.' and ',' are written too), or
// why it is no label: HH:MM:SS:FF with minutes and seconds below 60, the frames below the
// rate's, the hours below 24.
struct LabelCheck {
    std::string label;
    std::string problem;
};

LabelCheck CheckLabel(const std::string& text, FrameRate rate)
{
    const bool shape = text.size() == 11 && text[2] == ':' && text[5] == ':' && Digits(text.substr(0, 2)) &&
                       Digits(text.substr(3, 2)) && Digits(text.substr(6, 2)) && Digits(text.substr(9, 2)) &&
                       std::string_view(":;.,").find(text[8]) != std::string_view::npos;
    // The checks below cut the text at fixed places and read digits there, so its shape has to be
    // settled first.
    if (!shape || !text::IsValidUtf8(text))
        return {"", "the timecode is damaged (\"" + (text::IsValidUtf8(text) ? text : std::string("?")) +
                        "\" is no HH:MM:SS:FF label)"};
    // 30000/1001 is about 29.97 and rounds to 30, so frames 00 to 29 pass and 30 is refused. A
    // rate of 0 gives fps 0, which leaves the frames unchecked.
    const int fps = rate.num > 0 ? static_cast<int>(std::lround(static_cast<double>(rate.num) / rate.den)) : 0;
    if (Number(text.substr(3, 2)) > 59 || Number(text.substr(6, 2)) > 59 ||
        (fps > 0 && Number(text.substr(9, 2)) >= fps))
        return {"", "the timecode " + text + " is damaged: it names no frame"};
    if (Number(text.substr(0, 2)) >= 24)
        return {"", "the timecode " + text + " lies past 24 hours"};
    std::string label = text;
    if (label[8] != ':')
        label[8] = ';';
    return {label, ""};
}

// The reel name on one line, without control characters, at most kMaxReelBytes.
std::string CleanReel(const std::string& reel)
{
    if (!text::IsValidUtf8(reel))
        return "";
    std::string clean;
    for (char c : reel)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
            clean += c;
    while (!clean.empty() && clean.back() == ' ')
        clean.pop_back();
    while (!clean.empty() && clean.front() == ' ')
        clean.erase(clean.begin());
    if (clean.size() <= kMaxReelBytes)
        return clean;
    // clean[cut] is the first byte dropped. If it continues a UTF-8 character, the cut moves back
    // to that character's first byte: with a two-byte character at 127 and 128, cut goes from 128
    // to 127 and the whole character is left out.
    std::size_t cut = kMaxReelBytes;
    while (cut > 0 && (static_cast<unsigned char>(clean[cut]) & 0xC0) == 0x80)
        --cut;
    return clean.substr(0, cut);
}

std::string Unused(const TimecodeReading& reading, const std::string& why)
{
    return "start timecode of " + reading.source + " not used: " + why +
           "; the clip's timecode counts from its first frame";
}

}  // namespace

StartTimecodePlan PlanStartTimecode(const TimecodeReading& reading, std::uint32_t standard)
{
    StartTimecodePlan plan;
    if (reading.label.empty()) {
        plan.report = "no start timecode in the file; the clip's timecode counts from its first frame";
        return plan;
    }
    if (!reading.problem.empty()) {
        plan.report = Unused(reading, reading.problem);
        return plan;
    }
    const LabelCheck check = CheckLabel(reading.label, reading.rate);
    if (!check.problem.empty()) {
        plan.report = Unused(reading, check.problem);
        return plan;
    }
    plan.start = check.label;
    plan.rate = RateText(reading.rate);
    plan.reel = CleanReel(reading.reel);
    // Filled for the comparison alone and not stored; an empty answer from SourceStartMismatch
    // means the timecode can be applied.
    library::ClipInfo clip;
    clip.videoStandard = standard;
    clip.startTimecode = plan.start;
    clip.timecodeRate = plan.rate;
    const std::string mismatch = library::SourceStartMismatch(clip);
    plan.applied = mismatch.empty();
    plan.report =
        "start timecode " + plan.start + " from " + reading.source + (plan.reel.empty() ? "" : ", reel " + plan.reel);
    if (!plan.applied)
        plan.report += ", kept but not applied: " + mismatch;
    return plan;
}

}  // namespace workstation::media
