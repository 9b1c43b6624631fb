/*
 * Turns SubRip text into log entries for a clip. The clip's video standard gives the frame rate,
 * the text is cut into lines, and each cue is taken as a number, a timing line and the text up to
 * a blank line. The first malformed cue ends the reading with an error and no entries, while times
 * off the frame grid only add to the losses. Cues and losses go together to CheckedEntries, which
 * makes the result.
 */
#include "workstation/exchange/ExchangeLog.h"

#include "workstation/exchange/ExchangeReaders.h"
#include "workstation/exchange/ExchangeText.h"
#include "workstation/exchange/FrameRate.h"
#include "workstation/exchange/SubtitleCues.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace workstation::exchange {

Imported ReadSrt(const ClipLog& clip, std::string_view file)
{
    const auto rate = FrameRateOf(clip.standard);
    if (!rate)
        return {{}, {}, "the clip has no known video standard"};
    std::string error;
    const std::string_view text = TextBody(file, error);
    if (!error.empty())
        return {{}, {}, error};
    const std::vector<std::string_view> lines = Lines(text);
    std::vector<FoundEntry> found;
    std::vector<Loss> losses;
    std::size_t i = 0;
    while (i < lines.size()) {
        if (Trim(lines[i]).empty()) {
            ++i;
            continue;
        }
        // A cue: its number, its timing line, then its text up to an empty line.
        const std::string where = "line " + std::to_string(i + 1);
        // The number is checked for digits but not used further: cues are counted by their place
        // in found, so gaps or repeats in the numbering do no harm.
        const std::string number = Trim(lines[i]);
        if (number.find_first_not_of("0123456789") != std::string::npos)
            return {{}, {}, where + ": \"" + number.substr(0, 40) + "\" is not a cue number"};
        if (i + 1 >= lines.size())
            return {{}, {}, where + ": the cue ends before its timing line"};
        const auto times = ReadCueTiming(lines[i + 1], ',', false);
        if (!times)
            return {{},
                    {},
                    "line " + std::to_string(i + 2) + ": \"" + std::string(lines[i + 1].substr(0, 60)) +
                        "\" is not a timing line (00:00:01,000 --> 00:00:02,000)"};
        std::string cueText;
        // Steps over the number and timing lines, then stops on the blank line or the end of the
        // file. The outer loop skips that blank line, and a cue without text gives an empty
        // string.
        for (i += 2; i < lines.size() && !Trim(lines[i]).empty(); ++i) {
            if (!cueText.empty())
                cueText += '\n';
            cueText += lines[i];
        }
        const auto [start, end] = CueFrames(*rate, *times, static_cast<int>(found.size()) + 1, where, losses);
        found.push_back({start, end, std::move(cueText), "", where});
    }
    return CheckedEntries(clip, std::move(found), std::move(losses));
}

}  // namespace workstation::exchange
