/*
 * Turns log entries into marker rows, and marker rows back into entries. Going out, MarkerFields
 * gives the texts and frame labels of one entry. Coming in, a MarkerRowReader is fed rows in file
 * order through Take, which settles the column layout on the first row and gathers found entries
 * and losses; Finish then hands them on for checking. An error set by the constructor or by a row
 * stops further reading and becomes the whole result of Finish.
 */
#include "workstation/exchange/MarkerTable.h"

#include "workstation/exchange/ExchangeLog.h"
#include "workstation/exchange/ExchangeText.h"
#include "workstation/exchange/FrameRate.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace workstation::exchange {

std::vector<std::string> MarkerFields(const ClipLog& clip, const Entry& entry, int number, std::vector<Loss>& losses)
{
    int out = entry.out;
    if (out < entry.in) {
        losses.push_back({LossKind::durationLost, number,
                          "entry " + std::to_string(number) + ": it ends before it starts; written with no duration"});
        out = entry.in;
    }
    std::vector<std::string> fields = {entry.soundBite, entry.logNote, FrameLabel(clip.standard, entry.in),
                                       FrameLabel(clip.standard, out), FrameLabel(clip.standard, out - entry.in)};
    // The source labels are the clip's frames moved by the source start. They use the corrected
    // out, so they agree with the duration: in 50 and out 40 give two labels at start + 50.
    if (clip.sourceStart) {
        fields.push_back(FrameLabel(clip.standard, static_cast<int>(*clip.sourceStart + entry.in)));
        fields.push_back(FrameLabel(clip.standard, static_cast<int>(*clip.sourceStart + out)));
    }
    return fields;
}

namespace {

std::string Lower(std::string text)
{
    // tolower is undefined for a negative char, so the bytes go through unsigned char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The values index m_columns, so their order must match its default {0, 1, 2, 3, 4} and the order
// of MarkerHeader.
enum Column { name, description, in, out, duration, columnCount };

std::optional<Column> ColumnOf(const std::string& heading)
{
    const std::string h = Lower(Trim(heading));
    if (h == "name" || h == "marker name" || h == "soundbite" || h == "title")
        return name;
    if (h == "description" || h == "comment" || h == "comments" || h == "notes" || h == "note")
        return description;
    if (h == "in" || h == "start" || h == "in point" || h == "source in" || h == "timecode")
        return in;
    if (h == "out" || h == "end" || h == "out point" || h == "source out")
        return out;
    if (h == "duration" || h == "length")
        return duration;
    return std::nullopt;
}

}  // namespace

MarkerRowReader::MarkerRowReader(const ClipLog& clip) : m_clip(clip), m_rate(FrameRateOf(clip.standard))
{
    if (!m_rate)
        m_error = "the clip has no known video standard";
}

bool MarkerRowReader::Take(const MarkerRow& row)
{
    if (!m_error.empty())
        return false;
    if (m_first) {
        m_first = false;
        std::vector<int> named(columnCount, -1);
        // The first of two headings for one column wins: after Name, Description, In, Out,
        // Duration, a later Source In is ignored and In at index 2 stays. Unknown headings are
        // skipped.
        for (std::size_t k = 0; k < row.fields.size(); ++k)
            if (const auto column = ColumnOf(row.fields[k]); column && named[*column] < 0)
                named[*column] = static_cast<int>(k);
        if (named[in] >= 0) {
            m_columns = named;
            m_sourceTimes = Lower(Trim(row.fields[static_cast<std::size_t>(named[in])])).rfind("source", 0) == 0;
            return true;
        }
    }
    auto field = [&](Column column) -> const std::string& {
        static const std::string kNone;
        const int k = m_columns[column];
        return k >= 0 && static_cast<std::size_t>(k) < row.fields.size() ? row.fields[k] : kNone;
    };
    const std::string where = "line " + std::to_string(row.line);
    const int number = static_cast<int>(m_found.size()) + 1;
    auto label = [&](Column column) -> std::optional<std::int64_t> {
        return ReadLabel(Trim(field(column)), *m_rate, number, where, m_losses);
    };
    auto fail = [&](const char* what, Column column) {
        m_error = where + ": the " + what + " \"" + field(column).substr(0, 40) + "\" is not a timecode";
        return false;
    };
    const auto inFrame = label(in);
    if (!inFrame)
        return fail("in point", in);
    std::optional<std::int64_t> outFrame;
    // A given out point wins, and the duration is then not even parsed. In 100 with duration 25
    // gives out 125; with neither, the entry has no length.
    if (!Trim(field(out)).empty()) {
        outFrame = label(out);
        if (!outFrame)
            return fail("out point", out);
    } else if (!Trim(field(duration)).empty()) {
        const auto length = label(duration);
        if (!length)
            return fail("duration", duration);
        outFrame = *inFrame + *length;
    }
    m_found.push_back({*inFrame, outFrame.value_or(*inFrame), field(name), field(description), where});
    return true;
}

Imported MarkerRowReader::Finish()
{
    if (!m_error.empty())
        return {{}, {}, m_error};
    if (m_sourceTimes)
        SourceToClipFrames(m_clip, m_found, m_losses);
    // Moves the gathered lists out, so Finish is good for one call.
    return CheckedEntries(m_clip, std::move(m_found), std::move(m_losses));
}

}  // namespace workstation::exchange
