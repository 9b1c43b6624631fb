/*
 * Turns a clip's log into the text of an EDL: a title, a frame counting mode, then one numbered
 * event per entry with its texts in one of two marker forms. A record ends at its line break, so
 * each text is first brought onto one line, and whatever that changes joins the losses returned
 * beside the file. Losses carry the event number, or 0 for the clip name.
 */
#include "workstation/exchange/ExchangeText.h"
#include "workstation/exchange/ExchangeWriters.h"
#include "workstation/exchange/FrameRate.h"

#include <algorithm>
#include <cstdio>

namespace workstation::exchange {

namespace {

// A marker line holds its texts between " |C:", " |M:" and " |D:", so '|' cannot be in them.
std::string MarkerText(std::string_view text, int entry, const char* field,
                       std::vector<Loss>& losses)
{
    std::string line = OneLine(text, false, entry, field, losses);
    if (line.find('|') == std::string::npos)
        return line;
    // One loss stands for the whole text, however many bars it held: "a|b|c" becomes "a/b/c" with
    // a single report.
    losses.push_back({LossKind::characterReplaced, entry,
                      TextName(entry, field) + ": '|' written as '/'"});
    std::replace(line.begin(), line.end(), '|', '/');
    return line;
}

void AppendEvent(std::string& text, int number, const std::string& in, const std::string& out)
{
    // Source and record times are the same pair, so it is written twice. The number is padded to
    // three digits and grows beyond them: event 7 is "007", event 1000 is "1000". snprintf cuts a
    // line at the buffer's end rather than write past it.
    char line[160];
    std::snprintf(line, sizeof(line), "%03d  AX       V     C        %s %s %s %s\n", number,
                  in.c_str(), out.c_str(), in.c_str(), out.c_str());
    text += line;
}

}  // namespace

Exported WriteEdl(const ClipLog& clip, EdlDialect dialect)
{
    Exported result;
    const auto rate = FrameRateOf(clip.standard);
    const std::string name = OneLine(clip.name, false, 0, "clip name", result.losses);
    std::string& text = result.text;
    text.reserve(clip.entries.size() * 160 + 64);
    text += "TITLE: " + name + "\n";
    text += rate && rate->drop ? "FCM: DROP FRAME\n" : "FCM: NON-DROP FRAME\n";
    int number = 0;
    for (const Entry& entry : clip.entries) {
        ++number;
        int out = entry.out;
        // Such an entry is kept, because its texts still matter. With in 100 and out 90, out
        // becomes 100 and the marker form writes a duration of 0.
        if (out < entry.in) {
            result.losses.push_back({LossKind::durationLost, number,
                                     "entry " + std::to_string(number) +
                                         ": it ends before it starts; written with no duration"});
            out = entry.in;
        }
        const std::string in = FrameLabel(clip.standard, entry.in);
        text += '\n';
        AppendEvent(text, number, in, FrameLabel(clip.standard, out));
        text += "* FROM CLIP NAME: " + name + "\n";
        // The colour tells entries with a soundbite (green) from those with a log note alone
        // (blue).
        const bool soundBite = !entry.soundBite.empty();
        if (dialect == EdlDialect::locator) {
            text += "* LOC: " + in + (soundBite ? " GREEN   " : " BLUE    ") +
                    OneLine(entry.soundBite, false, number, "soundbite", result.losses) + "\n";
            if (!entry.logNote.empty())
                text += "* COMMENT: " +
                        OneLine(entry.logNote, false, number, "log note", result.losses) + "\n";
        } else {
            // The duration is a count of frames, not a timecode: an entry from 100 to 175 gives
            // 75.
            text += MarkerText(entry.logNote, number, "log note", result.losses) +
                    (soundBite ? " |C:ResolveColorGreen |M:" : " |C:ResolveColorBlue |M:") +
                    MarkerText(entry.soundBite, number, "soundbite", result.losses) +
                    " |D:" + std::to_string(out - entry.in) + "\n";
        }
    }
    return result;
}

}  // namespace workstation::exchange
