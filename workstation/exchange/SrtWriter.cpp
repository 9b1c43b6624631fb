/*
 * Writes a clip's soundbites as SubRip cues, in log order. IsCue decides which entries go out, and
 * whatever the format cannot carry is added to the losses of the same result.
 */
#include "workstation/exchange/ExchangeLog.h"

#include "workstation/exchange/ExchangeText.h"
#include "workstation/exchange/ExchangeWriters.h"
#include "workstation/exchange/FrameRate.h"
#include "workstation/exchange/SubtitleCues.h"

#include <string>

namespace workstation::exchange {

Exported WriteSrt(const ClipLog& clip)
{
    Exported result;
    // An unknown standard does not stop the writing; this rate stands in.
    const FrameRate rate = FrameRateOf(clip.standard).value_or(FrameRate{25, 25, 1, false});
    std::string& text = result.text;
    text.reserve(clip.entries.size() * 80);
    // Losses name the entry, the file numbers the cues: if entry 2 of three has no soundbite,
    // entry 3 becomes cue 2.
    int number = 0, cue = 0;
    for (const Entry& entry : clip.entries) {
        ++number;
        if (!IsCue(entry, number, result.losses))
            continue;
        if (!entry.logNote.empty())
            result.losses.push_back({LossKind::noteDropped, number,
                                     "entry " + std::to_string(number) + ": subtitles carry no log note; left out"});
        text += std::to_string(++cue);
        text += '\n';
        AppendCueTiming(text, rate, entry, ',', number, result.losses);
        text += '\n';
        text += NoBlankLines(entry.soundBite, number, "soundbite", result.losses);
        text += "\n\n";
    }
    return result;
}

}  // namespace workstation::exchange
