#include "workstation/exchange/ExchangeText.h"
#include "workstation/exchange/ExchangeWriters.h"
#include "workstation/exchange/SubtitleCues.h"

namespace workstation::exchange {

namespace {

std::string CueText(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': result += "&amp;"; break;
        case '<': result += "&lt;"; break;
        case '>': result += "&gt;"; break;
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
                          TextName(number, "log note") + ": \"-->\" written as \"->\""});
        text = ReplaceAll(std::move(text), "-->", "->");
    }
    return text;
}

}  // namespace

Exported WriteVtt(const ClipLog& clip)
{
    Exported result;
    const FrameRate rate = FrameRateOf(clip.standard).value_or(FrameRate{25, 25, 1, false});
    std::string voice;
    if (clip.story && !clip.story->who.empty())
        voice = "<v " + CueText(OneLine(clip.story->who, true, 0, "story's who", result.losses)) +
                ">";
    std::string& text = result.text;
    text.reserve(clip.entries.size() * 100 + 16);
    text += "WEBVTT\n\n";
    int number = 0, cue = 0;
    for (const Entry& entry : clip.entries) {
        ++number;
        if (!IsCue(entry, number, result.losses))
            continue;
        if (!entry.logNote.empty())
            text += "NOTE\n" + NoteText(entry.logNote, number, result.losses) + "\n\n";
        text += std::to_string(++cue);
        text += '\n';
        text += CueTiming(rate, entry, '.', number, result.losses);
        text += '\n';
        text += voice;
        text += CueText(NoBlankLines(entry.soundBite, number, "soundbite", result.losses));
        text += "\n\n";
    }
    return result;
}

}  // namespace workstation::exchange
