#include "workstation/exchange/MarkerTable.h"

#include "workstation/exchange/FrameRate.h"

#include <algorithm>
#include <optional>

namespace workstation::exchange {

std::vector<std::string> MarkerFields(const ClipLog& clip, const Entry& entry, int number,
                                      std::vector<Loss>& losses)
{
    int out = entry.out;
    if (out < entry.in) {
        losses.push_back({LossKind::durationLost, number,
                          "entry " + std::to_string(number) +
                              ": it ends before it starts; written with no duration"});
        out = entry.in;
    }
    return {entry.soundBite, entry.logNote, FrameLabel(clip.standard, entry.in),
            FrameLabel(clip.standard, out), FrameLabel(clip.standard, out - entry.in)};
}

namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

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

Imported ReadMarkerRows(const ClipLog& clip, const std::vector<MarkerRow>& rows)
{
    const auto rate = FrameRateOf(clip.standard);
    if (!rate)
        return {{}, {}, "the clip has no known video standard"};
    std::vector<int> index = {0, 1, 2, 3, 4};
    std::size_t first = 0;
    if (!rows.empty()) {
        std::vector<int> named(columnCount, -1);
        for (std::size_t k = 0; k < rows[0].fields.size(); ++k)
            if (const auto column = ColumnOf(rows[0].fields[k]); column && named[*column] < 0)
                named[*column] = static_cast<int>(k);
        if (named[in] >= 0) {
            index = named;
            first = 1;
        }
    }
    std::vector<FoundEntry> found;
    std::vector<Loss> losses;
    for (std::size_t r = first; r < rows.size(); ++r) {
        const MarkerRow& row = rows[r];
        auto field = [&](Column column) -> std::string {
            const int k = index[column];
            return k >= 0 && static_cast<std::size_t>(k) < row.fields.size() ? row.fields[k] : "";
        };
        const std::string where = "line " + std::to_string(row.line);
        const int number = static_cast<int>(found.size()) + 1;
        auto label = [&](Column column) -> std::optional<std::int64_t> {
            return ReadLabel(Trim(field(column)), *rate, number, where, losses);
        };
        const auto inFrame = label(in);
        if (!inFrame)
            return {{}, {}, where + ": the in point \"" + field(in).substr(0, 40) +
                                "\" is not a timecode"};
        std::optional<std::int64_t> outFrame;
        if (!Trim(field(out)).empty()) {
            if (!(outFrame = label(out)))
                return {{}, {}, where + ": the out point \"" + field(out).substr(0, 40) +
                                    "\" is not a timecode"};
        } else if (!Trim(field(duration)).empty()) {
            const auto length = label(duration);
            if (!length)
                return {{}, {}, where + ": the duration \"" + field(duration).substr(0, 40) +
                                    "\" is not a timecode"};
            outFrame = *inFrame + *length;
        }
        found.push_back({*inFrame, outFrame.value_or(*inFrame), field(name), field(description),
                         where});
    }
    return CheckedEntries(clip, std::move(found), std::move(losses));
}

}  // namespace workstation::exchange
