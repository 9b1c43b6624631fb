/*
 * Reads an edit decision list line by line into found entries timed in source frames, then turns
 * those into frames of the clip. ReadLine sorts each line by its prefix, and an event line opens
 * an Event that the locator and marker lines after it take their times from. An event that gets no
 * such line becomes an entry itself when the next event or the end of the text closes it. FCM
 * lines set how later labels are counted, so the order of lines matters. The first line that fails
 * ends the read with its message and no entries.
 */
#include "workstation/exchange/ExchangeLog.h"

#include "workstation/exchange/ExchangeReaders.h"
#include "workstation/exchange/ExchangeText.h"
#include "workstation/exchange/FrameRate.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace workstation::exchange {

namespace {

// The words are views into line, so they hold only as long as the text it points to.
std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool IsNumber(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The open event, its times in frames; markers counts the locator and marker lines read under it.
struct Event {
    std::int64_t sourceIn = 0, sourceOut = 0, recordIn = 0;
    int markers = 0;
};

// An object serves one Read, which moves the found entries and losses out at its end. A method
// that returns false or no value has set m_error through Fail.
class EdlReader {
public:
    EdlReader(const ClipLog& clip, const FrameRate& rate) : m_clip(clip), m_rate(rate), m_counting(rate) {}

    Imported Read(std::string_view text);

private:
    bool Fail(int line, const std::string& message)
    {
        m_error = "line " + std::to_string(line) + ": " + message;
        return false;
    }
    bool ReadLine(std::string_view line, int number);
    bool ReadCountingMode(std::string_view mode, int number);
    bool ReadEvent(const std::vector<std::string_view>& words, int number);
    void CheckReel(std::string_view reel, int number);
    bool ReadLocator(std::string_view rest, int number);
    bool ReadMarker(std::string_view line, int number);
    void EndEvent();
    std::optional<std::int64_t> Label(std::string_view text, int number);

    const ClipLog& m_clip;
    const FrameRate m_rate;
    // How labels are read: the clip's rate, or that rate without drop after a non-drop FCM line.
    FrameRate m_counting;
    bool m_countingReported = false;
    bool m_reelReported = false;
    bool m_sawHeading = false;
    std::optional<Event> m_event;
    std::vector<FoundEntry> m_found;
    std::vector<Loss> m_losses;
    std::string m_error;
};

// Losses are numbered for the entry about to be found, so earlier entries must be in m_found
// before a label is read.
std::optional<std::int64_t> EdlReader::Label(std::string_view text, int number)
{
    const auto frames =
        ReadLabel(text, m_counting, static_cast<int>(m_found.size()) + 1, "line " + std::to_string(number), m_losses);
    if (!frames)
        Fail(number, "\"" + std::string(text) + "\" is not a timecode");
    return frames;
}

bool EdlReader::ReadCountingMode(std::string_view mode, int number)
{
    const std::string value = Trim(mode);
    bool drop = false;
    if (value == "DROP FRAME" || value == "DF")
        drop = true;
    else if (value != "NON-DROP FRAME" && value != "NDF")
        return Fail(number, "unknown frame counting \"" + value + "\"");
    m_sawHeading = true;
    // FCM lines may come between events, so one that agrees with the clip undoes an earlier
    // change.
    if (drop == m_rate.drop) {
        m_counting = m_rate;
        return true;
    }
    // 29.97 and 59.94 clips are also labelled without drop; the frames are the same ones.
    const bool sameFrames = m_rate.drop && !drop;
    // At 30 frames a second, label 00:01:00:00 is frame 1800 without drop, and a drop-frame count
    // calls that same frame 00:01:00:02. A drop-frame file on a non-drop clip keeps the clip's
    // counting.
    if (sameFrames) {
        m_counting = m_rate;
        m_counting.drop = false;
    }
    if (!m_countingReported) {
        m_countingReported = true;
        m_losses.push_back({LossKind::rateDiffers, 0,
                            "line " + std::to_string(number) + ": the file counts frames " +
                                (drop ? "in drop-frame" : "without drop-frame") + ", the clip " +
                                (m_rate.drop ? "in drop-frame" : "without drop-frame") + " at " + RateText(m_rate) +
                                (sameFrames ? "; labels read without drop" : "; labels read as the clip's")});
    }
    return true;
}

void EdlReader::EndEvent()
{
    if (m_event && m_event->markers == 0)
        m_found.push_back({m_event->sourceIn, m_event->sourceOut, "", "", "event line"});
    m_event.reset();
}

// The previous event is closed first, since that may add an entry and Label numbers its losses by
// those found. ReadLine has checked for at least seven words, so n - 4 cannot wrap below zero.
bool EdlReader::ReadEvent(const std::vector<std::string_view>& words, int number)
{
    EndEvent();
    const std::size_t n = words.size();
    std::int64_t times[4] = {};
    for (int i = 0; i < 4; ++i) {
        // The times are taken from the end of the line, as a dissolve or wipe has a duration word
        // before them. With 001 AX V C and four times, n is 8 and the times are words 4 to 7. The
        // last one, the record out, must be a timecode too but is not kept.
        const std::optional<std::int64_t> time = Label(words[n - 4 + i], number);
        if (!time)
            return false;
        times[i] = *time;
    }
    if (n >= 6)
        CheckReel(words[1], number);
    Event event;
    event.sourceIn = times[0];
    event.sourceOut = times[1];
    event.recordIn = times[2];
    m_event = event;
    m_sawHeading = true;
    return true;
}

// The desk writes the clip's reel, or AX (an auxiliary source) when it has none.
void EdlReader::CheckReel(std::string_view reel, int number)
{
    // The clip's reel is compared in the shortened form an EDL holds; nullptr keeps that
    // shortening from being reported here. Only the first differing reel is reported.
    if (m_reelReported || m_clip.reel.empty() || reel == EdlReelName(m_clip.reel, nullptr) || reel == "AX")
        return;
    m_reelReported = true;
    m_losses.push_back({LossKind::reelDiffers, 0,
                        "line " + std::to_string(number) + ": the event names reel " + std::string(reel) +
                            ", the clip's is " + m_clip.reel + "; its times are read as the clip's"});
}

bool EdlReader::ReadLocator(std::string_view rest, int number)
{
    const auto words = Words(rest);
    if (words.empty())
        return Fail(number, "a locator without its timecode");
    const auto at = Label(words[0], number);
    if (!at)
        return false;
    std::string_view name = rest.substr(rest.find(words[0]) + words[0].size());
    // The colour comes next; the rest of the line is the name.
    const auto nameWords = Words(name);
    if (!nameWords.empty())
        name = name.substr(name.find(nameWords[0]) + nameWords[0].size());
    if (!name.empty() && name.front() == ' ')
        name.remove_prefix(std::min(name.find_first_not_of(' '), name.size()));
    FoundEntry entry{*at, *at, std::string(name), "", "line " + std::to_string(number)};
    // A locator is timed on the record side. The log points are the event's source times, so
    // the same entry comes back whether the record side copies the source (older files) or
    // strings the events out on a timeline.
    if (m_event) {
        // With an event from source 100 to 200 and record in 1000, a locator at 1010 gives 110 to
        // 200; one at 1150 gives 250 to 250, as out may not fall before in.
        entry.in = *at - m_event->recordIn + m_event->sourceIn;
        entry.out = std::max(entry.in, m_event->sourceOut);
        ++m_event->markers;
    }
    m_found.push_back(std::move(entry));
    return true;
}

bool EdlReader::ReadMarker(std::string_view line, int number)
{
    const std::size_t colour = line.find("|C:");
    const std::size_t name = line.find("|M:");
    const std::size_t duration = line.find("|D:");
    if (colour == std::string_view::npos || name == std::string_view::npos || duration == std::string_view::npos ||
        !(colour < name && name < duration))
        return Fail(number, "a marker line needs |C:, |M: and |D: in this order");
    const std::string frames = Trim(line.substr(duration + 3));
    std::int64_t length = 0;
    const auto [end, error] = std::from_chars(frames.data(), frames.data() + frames.size(), length);
    // from_chars would take a minus sign, which IsNumber refuses; a number too large for 64 bits
    // comes back as an error.
    if (!IsNumber(frames) || error != std::errc() || end != frames.data() + frames.size())
        return Fail(number, "the marker's duration \"" + frames + "\" is not a frame count");
    FoundEntry entry;
    entry.logNote = Trim(line.substr(0, colour));
    entry.soundBite = Trim(line.substr(name + 3, duration - name - 3));
    entry.where = "line " + std::to_string(number);
    // The marker starts at the event's source in and lasts its own |D: count, whatever the event's
    // source out is: in 100 with |D:48 ends at 148.
    if (m_event) {
        entry.in = m_event->sourceIn;
        ++m_event->markers;
    }
    entry.out = entry.in + length;
    m_found.push_back(std::move(entry));
    return true;
}

bool EdlReader::ReadLine(std::string_view line, int number)
{
    const std::string trimmed = Trim(line);
    if (trimmed.empty())
        return true;
    if (StartsWith(trimmed, "TITLE:")) {
        m_sawHeading = true;
        return true;
    }
    if (StartsWith(trimmed, "FCM:"))
        return ReadCountingMode(std::string_view(trimmed).substr(4), number);
    if (StartsWith(trimmed, "* LOC:"))
        return ReadLocator(std::string_view(trimmed).substr(6), number);
    if (StartsWith(trimmed, "* COMMENT:")) {
        // A count above 0 means the last found entry came from the open event, so back() exists
        // and is the entry to extend. Further comments are joined with a space.
        if (m_event && m_event->markers > 0) {
            std::string& note = m_found.back().logNote;
            note += (note.empty() ? "" : " ") + Trim(std::string_view(trimmed).substr(10));
        }
        return true;
    }
    // Tested before the skipped notes and the event line, because a marker line begins with its
    // log note, which may itself start with '*' or a number.
    if (trimmed.find("|M:") != std::string::npos)
        return ReadMarker(trimmed, number);
    if (trimmed[0] == '*' || StartsWith(trimmed, "M2 ") || StartsWith(trimmed, "SPLIT:") ||
        StartsWith(trimmed, "AUD") || StartsWith(trimmed, "SWM"))
        return true;
    const auto words = Words(trimmed);
    if (words.size() >= 7 && IsNumber(words[0]))
        return ReadEvent(words, number);
    return Fail(number, "\"" + trimmed.substr(0, 60) + "\" is neither an event nor a note");
}

Imported EdlReader::Read(std::string_view text)
{
    int number = 0;
    for (std::string_view line : Lines(text))
        if (!ReadLine(line, ++number))
            return {{}, {}, m_error};
    EndEvent();
    if (!m_sawHeading)
        return {{}, {}, "no TITLE, FCM or event line: this is no edit decision list"};
    // Must come before CheckedEntries, which compares the times with the clip's own frame range.
    SourceToClipFrames(m_clip, m_found, m_losses);
    return CheckedEntries(m_clip, std::move(m_found), std::move(m_losses));
}

}  // namespace

Imported ReadEdl(const ClipLog& clip, std::string_view file)
{
    std::string error;
    const std::string_view text = TextBody(file, error);
    if (!error.empty())
        return {{}, {}, error};
    const auto rate = FrameRateOf(clip.standard);
    if (!rate)
        return {{}, {}, "the clip has no known video standard"};
    return EdlReader(clip, *rate).Read(text);
}

}  // namespace workstation::exchange
