/*
 * Prepares texts and times for the readers and writers. On the way in, TextBody checks the
 * encoding, Lines and Trim cut the text up, SourceToClipFrames shifts source times to the clip's
 * start, and CheckedEntries then drops or cuts what does not fit the clip. On the way out,
 * OneLine, NoBlankLines and XmlText fit a text to its format, and EdlReelName does so for a reel.
 * Losses are appended to the caller's list; the three text functions report each kind once per
 * text, however often it occurs.
 */
#include "workstation/exchange/ExchangeText.h"

#include "workstation/exchange/ExchangeLog.h"
#include "workstation/exchange/FrameRate.h"
#include "workstation/text/Utf8.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace workstation::exchange {

// The switch has no default, so a compiler that warns of unhandled enumerators can point at a kind
// added without its words; "loss" answers a value that is none of them.
const char* LossKindName(LossKind kind)
{
    switch (kind) {
    case LossKind::newlineFlattened: return "line break flattened";
    case LossKind::tabFlattened: return "tab flattened";
    case LossKind::blankLineDropped: return "empty line dropped";
    case LossKind::characterReplaced: return "character replaced";
    case LossKind::characterDropped: return "character dropped";
    case LossKind::noteDropped: return "log note not carried";
    case LossKind::entryDropped: return "entry not carried";
    case LossKind::durationLost: return "duration lost";
    case LossKind::reordered: return "moved into time order";
    case LossKind::skippedLabel: return "skipped drop-frame label";
    case LossKind::frameBeyondRate: return "frame beyond the rate";
    case LossKind::semicolonNonDrop: return "drop-frame label on a non-drop clip";
    case LossKind::rateDiffers: return "frame rate differs";
    case LossKind::notOnFrame: return "time between frames";
    case LossKind::outsideClip: return "entry outside the clip";
    case LossKind::outBeforeIn: return "entry ends before it starts";
    case LossKind::trimmedToClip: return "entry cut at the clip's edge";
    case LossKind::fieldNotCarried: return "story field not carried";
    case LossKind::beforeSourceStart: return "time before the start timecode";
    case LossKind::reelShortened: return "reel name shortened";
    case LossKind::reelDiffers: return "another reel";
    }
    return "loss";
}

// Each identifier is the enumerator's own spelling, so renaming an enumerator here changes what a
// page looks up.
const char* LossKindId(LossKind kind)
{
    switch (kind) {
    case LossKind::newlineFlattened: return "newlineFlattened";
    case LossKind::tabFlattened: return "tabFlattened";
    case LossKind::blankLineDropped: return "blankLineDropped";
    case LossKind::characterReplaced: return "characterReplaced";
    case LossKind::characterDropped: return "characterDropped";
    case LossKind::noteDropped: return "noteDropped";
    case LossKind::entryDropped: return "entryDropped";
    case LossKind::durationLost: return "durationLost";
    case LossKind::reordered: return "reordered";
    case LossKind::skippedLabel: return "skippedLabel";
    case LossKind::frameBeyondRate: return "frameBeyondRate";
    case LossKind::semicolonNonDrop: return "semicolonNonDrop";
    case LossKind::rateDiffers: return "rateDiffers";
    case LossKind::notOnFrame: return "notOnFrame";
    case LossKind::outsideClip: return "outsideClip";
    case LossKind::outBeforeIn: return "outBeforeIn";
    case LossKind::trimmedToClip: return "trimmedToClip";
    case LossKind::fieldNotCarried: return "fieldNotCarried";
    case LossKind::beforeSourceStart: return "beforeSourceStart";
    case LossKind::reelShortened: return "reelShortened";
    case LossKind::reelDiffers: return "reelDiffers";
    }
    return "loss";
}

// Entry 0 stands for the whole clip and gives the field alone, as in "clip name"; entry 3 gives
// "entry 3 log note".
std::string TextName(int entry, const char* field)
{
    if (entry == 0)
        return field;
    return "entry " + std::to_string(entry) + " " + field;
}

// Each line break becomes one space, with CRLF counting as one break, so an empty line leaves two
// spaces. Tabs are replaced only when tabs is true; otherwise they stay and are not reported.
std::string OneLine(std::string_view text, bool tabs, int entry, const char* field, std::vector<Loss>& losses)
{
    std::string result;
    result.reserve(text.size());
    bool newline = false, tab = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            result.push_back(' ');
            newline = true;
        } else if (c == '\t' && tabs) {
            result.push_back(' ');
            tab = true;
        } else {
            result.push_back(c);
        }
    }
    if (newline)
        losses.push_back(
            {LossKind::newlineFlattened, entry, TextName(entry, field) + ": line breaks written as spaces", field});
    if (tab)
        losses.push_back({LossKind::tabFlattened, entry, TextName(entry, field) + ": tabs written as spaces", field});
    return result;
}

// Keeps the lines that hold more than white space and joins them with '\n', none at the end.
// "a\n\nb\r\n" gives "a\nb" and two losses, for the empty lines and the carriage return. The piece
// after a final '\n' counts as an empty line too.
std::string NoBlankLines(std::string_view text, int entry, const char* field, std::vector<Loss>& losses)
{
    // Most texts are one line with something on it.
    if (text.find_first_of("\r\n") == std::string_view::npos && !Trim(text).empty())
        return std::string(text);
    std::string result;
    bool carriageReturn = false, blank = false;
    std::size_t lineStart = 0;
    auto endLine = [&](std::size_t end) {
        std::string line;
        for (std::size_t i = lineStart; i < end; ++i) {
            if (text[i] == '\r')
                carriageReturn = true;
            else
                line.push_back(text[i]);
        }
        if (Trim(line).empty()) {
            blank = true;
            return;
        }
        if (!result.empty())
            result.push_back('\n');
        result += line;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            endLine(i);
            lineStart = i + 1;
        }
    }
    // Empty text has no line to lose; without this return, endLine would report one as left out.
    if (text.empty())
        return result;
    endLine(text.size());
    if (blank)
        losses.push_back({LossKind::blankLineDropped, entry, TextName(entry, field) + ": empty lines left out", field});
    if (carriageReturn)
        losses.push_back(
            {LossKind::characterDropped, entry, TextName(entry, field) + ": carriage returns left out", field});
    return result;
}

// An attribute value made here must be put in double quotes, as an apostrophe is not escaped.
std::string XmlText(std::string_view text, bool attribute, int entry, const char* field, std::vector<Loss>& losses)
{
    std::string result;
    result.reserve(text.size() + 16);
    bool dropped = false;
    for (const char c : text) {
        switch (c) {
        case '&': result += "&amp;"; break;
        case '<': result += "&lt;"; break;
        case '>': result += "&gt;"; break;
        case '"': result += attribute ? "&quot;" : "\""; break;
        // An XML parser turns a raw line break or tab in an attribute into a space, and a raw
        // carriage return into a line feed even in content; character references keep them.
        case '\n': result += attribute ? "&#10;" : "\n"; break;
        case '\r': result += "&#13;"; break;
        case '\t': result += attribute ? "&#9;" : "\t"; break;
        default:
            // XML 1.0 forbids these even as character references. The cast keeps the bytes of
            // non-ASCII characters, negative as signed char, out of this branch.
            if (static_cast<unsigned char>(c) < 0x20)
                dropped = true;
            else
                result.push_back(c);
        }
    }
    if (dropped)
        losses.push_back(
            {LossKind::characterDropped, entry, TextName(entry, field) + ": control characters left out", field});
    return result;
}

// what must not be empty, or the loop would not end. The search goes on after the inserted text,
// so with may contain what. It is a single pass: taking "ab" out of "aabb" leaves "ab".
std::string ReplaceAll(std::string text, std::string_view what, std::string_view with)
{
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// The result is a view into file, whose text must outlive it. An empty file gives an empty view as
// well, so failure shows only in error, which is not cleared here.
std::string_view TextBody(std::string_view file, std::string& error)
{
    // Checked first, so that UTF-16 text gets this advice and not a message about a NUL or an
    // invalid byte.
    if (file.size() >= 2 && ((file[0] == '\xFF' && file[1] == '\xFE') || (file[0] == '\xFE' && file[1] == '\xFF'))) {
        error = "the file is UTF-16 text; save it as UTF-8";
        return {};
    }
    if (file.substr(0, 3) == "\xEF\xBB\xBF")
        file.remove_prefix(3);
    // NUL is valid UTF-8 and needs its own search. npos is the largest size_t, so min gives the
    // earlier find, or npos when there is neither.
    const std::size_t bad = std::min(file.find('\0'), text::FindInvalidUtf8(file));
    if (bad != std::string_view::npos) {
        const auto line = std::to_string(1 + std::count(file.begin(), file.begin() + bad, '\n'));
        error = file[bad] == '\0' ? "line " + line + " holds a NUL character; the file is not UTF-8 text"
                                  : "line " + line + " is not UTF-8 text";
        return {};
    }
    return file;
}

// Empty lines are kept, so a line's index plus one is its number in the text. A final line break
// adds no line: "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::string Trim(std::string_view text)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

// A character other than an ASCII letter or digit becomes one '_', however many bytes it has, and
// the result is cut to eight: Tür-12 gives T_r_12. Long names can end up equal, as Camera_A_1 and
// Camera_A_2 both give Camera_A. With losses null the change goes unreported, for use in a
// comparison.
std::string EdlReelName(const std::string& reel, std::vector<Loss>* losses)
{
    if (reel.empty())
        return "AX";
    std::string field;
    for (char c : reel) {
        const auto u = static_cast<unsigned char>(c);
        if ((u & 0xC0) == 0x80)
            continue;  // the rest of a character already written as '_'
        field += std::isalnum(u) && u < 0x80 ? c : '_';
    }
    field.resize(std::min<std::size_t>(field.size(), 8));
    if (field != reel && losses)
        losses->push_back({LossKind::reelShortened, 0,
                           "the reel name \"" + reel + "\" is written as " + field +
                               " (an EDL's reel field holds eight letters, digits or '_')"});
    return field;
}

void SourceToClipFrames(const ClipLog& clip, std::vector<FoundEntry>& found, std::vector<Loss>& losses)
{
    // Without a start timecode the times stay as read. An empty list has to leave here, because
    // all_of is true for it and would report a loss.
    if (!clip.sourceStart || found.empty())
        return;
    const std::int64_t start = *clip.sourceStart;
    const std::string label = FrameLabel(clip.standard, static_cast<int>(start));
    // This recognises a file counted from zero. With a start of 90000 (01:00:00:00 at 25 frames a
    // second), times 50 and 120 stay as they are. If another entry is at 90050, the shift applies
    // to the whole list: 90050 becomes 50, and 50 becomes -89950, for CheckedEntries to deal with.
    const bool allBefore =
        std::all_of(found.begin(), found.end(), [&](const FoundEntry& entry) { return entry.in < start; });
    if (allBefore) {
        losses.push_back({LossKind::beforeSourceStart, 0,
                          "every time of the file lies before the clip's start timecode " + label +
                              ": read as counted from the clip's first frame"});
        return;
    }
    int number = 0;
    for (FoundEntry& entry : found) {
        ++number;
        if (entry.in < start)
            losses.push_back({LossKind::beforeSourceStart, number,
                              entry.where + ": " +
                                  FrameLabel(clip.standard, static_cast<int>(std::max<std::int64_t>(entry.in, 0))) +
                                  " lies before the clip's start timecode " + label});
        entry.in -= start;
        entry.out -= start;
    }
}

// number also counts the entries left out, so a loss names the entry's place in the file. The test
// for out before in comes first, and the range tests after it rely on that order.
Imported CheckedEntries(const ClipLog& clip, std::vector<FoundEntry> found, std::vector<Loss> losses)
{
    Imported result;
    // With no known length the limit is the largest 32-bit int, so the casts to int below fit.
    const std::int64_t end = clip.lengthFrames > 0 ? clip.lengthFrames : std::numeric_limits<std::int32_t>::max();
    int number = 0;
    for (FoundEntry& entry : found) {
        ++number;
        if (entry.out < entry.in) {
            losses.push_back(
                {LossKind::outBeforeIn, number, entry.where + ": the entry ends before it starts; left out"});
            continue;
        }
        // Only an entry with nothing inside the clip is lost; one that runs over an edge keeps
        // the part the clip has.
        if ((entry.in < 0 && entry.out <= 0) || (entry.in >= end && entry.out > end)) {
            losses.push_back({LossKind::outsideClip, number,
                              entry.where + ": the entry lies outside the clip (frames " + std::to_string(entry.in) +
                                  " to " + std::to_string(entry.out) + ", the clip has " + std::to_string(end) +
                                  "); left out"});
            continue;
        }
        // In a clip of 100 frames, -10 to 20 is kept as 0 to 20 and 100 to 105 has been left out
        // above, while 100 to 100, a point at the very end, passes unchanged.
        if (entry.in < 0 || entry.out > end) {
            const std::int64_t in = std::max<std::int64_t>(entry.in, 0);
            const std::int64_t out = std::min(entry.out, end);
            losses.push_back({LossKind::trimmedToClip, number,
                              entry.where + ": the entry runs over the clip's edge (frames " +
                                  std::to_string(entry.in) + " to " + std::to_string(entry.out) + ", the clip has " +
                                  std::to_string(end) + "); kept as frames " + std::to_string(in) + " to " +
                                  std::to_string(out)});
            entry.in = in;
            entry.out = out;
        }
        result.entries.push_back({static_cast<int>(entry.in), static_cast<int>(entry.out), std::move(entry.soundBite),
                                  std::move(entry.logNote)});
    }
    result.losses = std::move(losses);
    return result;
}

}  // namespace workstation::exchange
