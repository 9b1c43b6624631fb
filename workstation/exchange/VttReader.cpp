/*
 * Turns WebVTT text into log entries for a clip. After the header, the file is taken block by
 * block: comments are collected as the log note of the next cue, style and region blocks are
 * passed over, and any other block must be a cue. A block without a valid timing line ends the
 * reading with an error and no entries. CueFrames turns the times into frames, PlainCueText strips
 * the markup, and CheckedEntries makes the result.
 */
#include "workstation/exchange/ExchangeLog.h"

#include "workstation/exchange/ExchangeReaders.h"
#include "workstation/exchange/ExchangeText.h"
#include "workstation/exchange/FrameRate.h"
#include "workstation/exchange/SubtitleCues.h"
#include "workstation/text/Utf8.h"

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

// A reference to NUL, which a cue cannot hold, is written as U+FFFD like any other that names
// no character.
void AppendCodePoint(std::string& out, std::uint32_t code)
{
    text::AppendUtf8(out, code == 0 ? text::kReplacementCharacter : code);
}

// The cue's text without its tags (voices, styles, timestamps), references resolved.
std::string PlainCueText(std::string_view payload)
{
    std::string text;
    text.reserve(payload.size());
    // Tags and references are handled in one pass, so a "<" that comes from "&lt;" is kept as text
    // and not taken for a tag.
    for (std::size_t i = 0; i < payload.size(); ++i) {
        const char c = payload[i];
        if (c == '<') {
            const std::size_t end = payload.find('>', i);
            // The loop's own step then moves past the ">". A tag that is not closed takes the rest
            // of the text with it.
            i = end == std::string_view::npos ? payload.size() : end;
            continue;
        }
        if (c != '&') {
            text.push_back(c);
            continue;
        }
        const std::size_t end = payload.find(';', i);
        // Without a ";" the name stays empty and matches nothing below.
        const std::string_view name =
            end == std::string_view::npos ? std::string_view() : payload.substr(i + 1, end - i - 1);
        std::uint32_t code = 0;
        if (name == "amp")
            code = '&';
        else if (name == "lt")
            code = '<';
        else if (name == "gt")
            code = '>';
        else if (name == "nbsp")
            code = 0xA0;
        else if (name == "lrm")
            code = 0x200E;
        else if (name == "rlm")
            code = 0x200F;
        else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            const auto [p, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
            // All digits must be used up: "#x41" gives "A", while "#12a" stops at the "a" and the
            // 12 read so far is discarded.
            if (error != std::errc() || p != digits.data() + digits.size())
                code = 0;
        }
        // Zero stands for a reference that was not understood. Its "&" is kept and the characters
        // after it are read as usual, so "&foo;" comes out unchanged.
        if (code == 0) {
            text.push_back(c);
            continue;
        }
        AppendCodePoint(text, code);
        i = end;
    }
    return text;
}

bool IsBlockOf(std::string_view line, std::string_view keyword)
{
    // The keyword must end the line or be followed by a blank, so "NOTEBOOK" does not begin a
    // comment. A line shorter than the keyword fails the comparison before it is indexed.
    return line.substr(0, keyword.size()) == keyword &&
           (line.size() == keyword.size() || line[keyword.size()] == ' ' || line[keyword.size()] == '\t');
}

}  // namespace

Imported ReadVtt(const ClipLog& clip, std::string_view file)
{
    const auto rate = FrameRateOf(clip.standard);
    if (!rate)
        return {{}, {}, "the clip has no known video standard"};
    std::string error;
    const std::string_view text = TextBody(file, error);
    if (!error.empty())
        return {{}, {}, error};
    const std::vector<std::string_view> lines = Lines(text);
    if (lines.empty() || !IsBlockOf(lines[0], "WEBVTT"))
        return {{}, {}, "line 1: a WebVTT file begins with WEBVTT"};
    std::vector<FoundEntry> found;
    std::vector<Loss> losses;
    std::string note;
    std::size_t i = 1;
    while (i < lines.size() && !Trim(lines[i]).empty())
        ++i;  // the header
    while (i < lines.size()) {
        if (Trim(lines[i]).empty()) {
            ++i;
            continue;
        }
        const std::size_t blockStart = i;
        std::vector<std::string_view> block;
        // The line at i is not blank, so the block has at least one line and block[0] can be used
        // below. It also means that i has moved on before any of the continue statements.
        for (; i < lines.size() && !Trim(lines[i]).empty(); ++i)
            block.push_back(lines[i]);
        if (IsBlockOf(block[0], "NOTE")) {
            std::string comment = Trim(block[0].substr(4));
            for (std::size_t k = 1; k < block.size(); ++k)
                comment += (comment.empty() ? "" : "\n") + std::string(block[k]);
            // Several comments before one cue are joined by line breaks; an empty one adds
            // nothing.
            note += (note.empty() || comment.empty() ? "" : "\n") + comment;
            continue;
        }
        // A comment collected so far is kept across these blocks for the next cue.
        if (IsBlockOf(block[0], "STYLE") || IsBlockOf(block[0], "REGION"))
            continue;
        std::size_t timing = block[0].find("-->") == std::string_view::npos ? 1 : 0;
        const std::string where = "line " + std::to_string(blockStart + timing + 1);
        const auto times = timing < block.size() ? ReadCueTiming(block[timing], '.', true) : std::nullopt;
        if (!times)
            return {{}, {}, where + ": not a cue timing line (00:00:01.000 --> 00:00:02.000)"};
        std::string payload;
        // The lines are joined before the markup is stripped, so a tag that runs over a line break
        // is removed whole.
        for (std::size_t k = timing + 1; k < block.size(); ++k)
            payload += (k > timing + 1 ? "\n" : "") + std::string(block[k]);
        const auto [start, end] = CueFrames(*rate, *times, static_cast<int>(found.size()) + 1, where, losses);
        found.push_back({start, end, PlainCueText(payload), std::move(note), where});
        // A moved-from string has no specified content; clearing it keeps this note from reaching
        // a later cue.
        note.clear();
    }
    return CheckedEntries(clip, std::move(found), std::move(losses));
}

}  // namespace workstation::exchange
