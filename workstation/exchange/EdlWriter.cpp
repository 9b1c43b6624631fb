#include "workstation/exchange/ExchangeLog.h"

#include "workstation/exchange/ExchangeText.h"
#include "workstation/exchange/ExchangeWriters.h"
#include "workstation/exchange/FrameRate.h"
#include "workstation/library/VideoStandardText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace workstation::exchange {

namespace {

// A marker line holds its texts between " |C:", " |M:" and " |D:", so '|' cannot be in them.
std::string MarkerText(std::string_view text, int entry, const char* field, std::vector<Loss>& losses)
{
    std::string line = OneLine(text, false, entry, field, losses);
    if (line.find('|') == std::string::npos)
        return line;
    losses.push_back({LossKind::characterReplaced, entry, TextName(entry, field) + ": '|' written as '/'", field});
    std::replace(line.begin(), line.end(), '|', '/');
    return line;
}

void AppendEvent(std::string& text, int number, const std::string& reel, const std::string& sourceIn,
                 const std::string& sourceOut, const std::string& recordIn, const std::string& recordOut)
{
    char line[192];
    std::snprintf(line, sizeof(line), "%03d  %-8s V     C        %s %s %s %s\n", number, reel.c_str(), sourceIn.c_str(),
                  sourceOut.c_str(), recordIn.c_str(), recordOut.c_str());
    text += line;
}

// The timeline an editor conforms an EDL to starts at 01:00:00:00 by custom; that hour's first
// frame under the clip's counting (drop-frame labels skip two or four numbers in nine minutes
// of ten).
int TimelineStart(const FrameRate& rate)
{
    const int drops = rate.drop ? rate.fps / 15 * 54 : 0;
    return rate.fps * 3600 - drops;
}

// A record time as the clip's label; a timeline longer than the labels count (some 19,000 hours
// at 60 frames a second) ends at their last one.
std::string RecordLabel(std::uint32_t standard, std::int64_t frames)
{
    const auto last = static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max());
    return library::FramesToTimecodeText(standard, static_cast<std::uint32_t>(std::min(frames, last)));
}

}  // namespace

Exported WriteEdl(const ClipLog& clip, EdlDialect dialect)
{
    Exported result;
    const auto rate = FrameRateOf(clip.standard);
    const std::string name = OneLine(clip.name, false, 0, "clip name", result.losses);
    const std::string reel = EdlReelName(clip.reel, &result.losses);
    // Source times are the camera's: its start timecode plus the entry's frames.
    const std::int64_t start = clip.sourceStart.value_or(0);
    std::string& text = result.text;
    text.reserve(clip.entries.size() * 160 + 64);
    text += "TITLE: " + name + "\n";
    text += rate && rate->drop ? "FCM: DROP FRAME\n" : "FCM: NON-DROP FRAME\n";
    // The record side lays the events end to end in log order: with record times copied from
    // the source, entries that overlap would land on top of each other on the editor's timeline
    // and only the last would survive there.
    std::int64_t record = TimelineStart(rate.value_or(FrameRate{25, 25, 1, false}));
    int number = 0;
    for (const Entry& entry : clip.entries) {
        ++number;
        int out = entry.out;
        if (out < entry.in) {
            result.losses.push_back(
                {LossKind::durationLost, number,
                 "entry " + std::to_string(number) + ": it ends before it starts; written with no duration"});
            out = entry.in;
        }
        const std::string recordIn = RecordLabel(clip.standard, record);
        record += out - entry.in;
        text += '\n';
        AppendEvent(text, number, reel, RecordLabel(clip.standard, start + entry.in),
                    RecordLabel(clip.standard, start + out), recordIn, RecordLabel(clip.standard, record));
        text += "* FROM CLIP NAME: " + name + "\n";
        const bool soundBite = !entry.soundBite.empty();
        if (dialect == EdlDialect::locator) {
            text += "* LOC: " + recordIn + (soundBite ? " GREEN   " : " BLUE    ") +
                    OneLine(entry.soundBite, false, number, "soundbite", result.losses) + "\n";
            if (!entry.logNote.empty())
                text += "* COMMENT: " + OneLine(entry.logNote, false, number, "log note", result.losses) + "\n";
        } else {
            text += MarkerText(entry.logNote, number, "log note", result.losses) +
                    (soundBite ? " |C:ResolveColorGreen |M:" : " |C:ResolveColorBlue |M:") +
                    MarkerText(entry.soundBite, number, "soundbite", result.losses) +
                    " |D:" + std::to_string(out - entry.in) + "\n";
        }
    }
    return result;
}

}  // namespace workstation::exchange
