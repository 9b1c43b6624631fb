#include "workstation/exchange/ExchangeLog.h"

#include "workstation/exchange/ExchangeText.h"
#include "workstation/exchange/ExchangeWriters.h"
#include "workstation/exchange/FrameRate.h"
#include "workstation/exchange/SubtitleCues.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace workstation::exchange {

namespace {

// Numeric references: some readers leave the ';' of a named one in the text.
std::string CueText(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': result += "&#38;"; break;
        case '<': result += "&#60;"; break;
        case '>': result += "&#62;"; break;
        default: result.push_back(c);
        }
    }
    return result;
}

// A comment block ends at an empty line and may not hold "-->".
std::string NoteText(std::string_view note, int number, std::vector<Loss>& losses)
{
    std::string text = NoBlankLines(note, number, "log note", losses);
    if (text.find("-->") != std::string::npos) {
        losses.push_back({LossKind::characterReplaced, number,
                          TextName(number, "log note") + ": \"-->\" written as \"->\"", "log note"});
        text = ReplaceAll(std::move(text), "-->", "->");
    }
    return text;
}

}  // namespace

Exported WriteVtt(const ClipLog& clip)
{
    Exported result;
    const FrameRate rate = FrameRateOf(clip.standard).value_or(FrameRate{25, 25, 1, false});
    // No voice tags: a log entry does not name who speaks its soundbite, and the story's who
    // names everyone in the story, not the speaker of each cue.
    std::string& text = result.text;
    text.reserve(clip.entries.size() * 100 + 16);
    text += "WEBVTT\n\n";
    // Cues must run in the order of their start times; the log keeps the order it was written in.
    std::vector<int> order(clip.entries.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return clip.entries[a].in < clip.entries[b].in; });
    int latestStart = std::numeric_limits<int>::min();
    for (std::size_t i = 0; i < clip.entries.size(); ++i) {
        const Entry& entry = clip.entries[i];
        if (entry.soundBite.empty())
            continue;
        if (entry.in < latestStart)
            result.losses.push_back(
                {LossKind::reordered, static_cast<int>(i) + 1,
                 "entry " + std::to_string(i + 1) + ": starts before an earlier entry; written in time order"});
        latestStart = std::max(latestStart, entry.in);
    }
    int cue = 0;
    for (const int index : order) {
        const Entry& entry = clip.entries[index];
        const int number = index + 1;
        if (!IsCue(entry, number, result.losses))
            continue;
        if (!entry.logNote.empty())
            text += "NOTE\n" + NoteText(entry.logNote, number, result.losses) + "\n\n";
        text += std::to_string(++cue);
        text += '\n';
        AppendCueTiming(text, rate, entry, '.', number, result.losses);
        text += '\n';
        text += CueText(NoBlankLines(entry.soundBite, number, "soundbite", result.losses));
        text += "\n\n";
    }
    return result;
}

}  // namespace workstation::exchange
