/*
 * Translates between video standard flag values, the names people type for them, and clip lengths
 * written as timecode. Everything about names rests on the table kFamilies: FamilyOf searches it
 * by flag value, ParseVideoStandard by rate or short name, and VideoStandardNamesText lists it.
 * ParseLength checks a timecode by its shape first and then by converting it to frames and back
 * through FramesToTimecodeText. Input that does not parse gives nullopt.
 */
#include "workstation/library/VideoStandardText.h"

#include "host/KXVideoStandard.h"
#include "logkeeper/Timecode.h"
#include "platform/CString.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace workstation::library {

namespace {

struct Family {
    const char* shortName;
    const char* name;
    // The first member is the one a rate or short name parses to, so the order within a family
    // matters.
    std::array<std::uint32_t, 7> members;  // zero-padded
    std::array<const char*, 2> rateNames;  // the rate as users say it; null-padded
};

// Parsing takes the first match in table order, so rate names and short names must stay distinct
// across families.
const std::array<Family, 6> kFamilies = {{
    {"pal25",
     "PAL 25",
     {KX_VIDEOSTANDARD_PAL_25_1, KX_VIDEOSTANDARD_PAL_25_2, KX_VIDEOSTANDARD_PAL_25_3, KX_VIDEOSTANDARD_PAL_25_4,
      KX_VIDEOSTANDARD_PAL_25_5, KX_VIDEOSTANDARD_PAL_25_6, KX_VIDEOSTANDARD_PAL_25_7},
     {"25", "50i"}},
    {"ntsc2997df",
     "NTSC 29.97 drop-frame",
     {KX_VIDEOSTANDARD_NTSC_2997DF_1, KX_VIDEOSTANDARD_NTSC_2997DF_2, KX_VIDEOSTANDARD_NTSC_2997DF_3,
      KX_VIDEOSTANDARD_NTSC_2997DF_4, KX_VIDEOSTANDARD_NTSC_2997DF_5, KX_VIDEOSTANDARD_NTSC_2997DF_6},
     {"29.97", nullptr}},
    {"ntsc30",
     "NTSC 30",
     {KX_VIDEOSTANDARD_NTSC_30_1, KX_VIDEOSTANDARD_NTSC_30_2, KX_VIDEOSTANDARD_NTSC_30_3, KX_VIDEOSTANDARD_NTSC_30_4,
      KX_VIDEOSTANDARD_NTSC_30_5},
     {"30", nullptr}},
    {"film24",
     "Film 24",
     {KX_VIDEOSTANDARD_FILM_24_1, KX_VIDEOSTANDARD_FILM_24_2, KX_VIDEOSTANDARD_FILM_24_3, KX_VIDEOSTANDARD_FILM_24_4,
      KX_VIDEOSTANDARD_FILM_24_5, KX_VIDEOSTANDARD_FILM_24_6},
     {"24", nullptr}},
    {"pal50", "PAL 50", {KX_VIDEOSTANDARD_PAL_50_1}, {"50", nullptr}},
    {"ntsc5994df", "NTSC 59.94 drop-frame", {KX_VIDEOSTANDARD_NTSC_5994DF_1}, {"59.94", nullptr}},
}};

const Family* FamilyOf(std::uint32_t standard)
{
    // The unused places in members are 0, so without this test 0 would be found in the padding of
    // a family such as pal50 and pass as a standard.
    if (standard == 0)
        return nullptr;
    for (const Family& family : kFamilies)
        if (std::find(family.members.begin(), family.members.end(), standard) != family.members.end())
            return &family;
    return nullptr;
}

std::string Hex(std::uint32_t value)
{
    // The longest text is 0xFFFFFFFF, ten characters and the terminator, so it fits.
    char text[16];
    std::snprintf(text, sizeof(text), "0x%X", value);
    return text;
}

bool IsDigits(std::string_view text)
{
    // An empty text is refused because all_of is true for it. The cast is needed as isdigit is
    // undefined for negative char values.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

std::optional<std::uint32_t> ParseNumber(std::string_view text, int base)
{
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars stops at the first character it cannot use, so the end is compared to refuse
    // trailing text such as "12x". A number past 32 bits, such as 4294967296, sets the error and
    // is refused too.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

}  // namespace

bool IsVideoStandard(std::uint32_t standard)
{
    return FamilyOf(standard) != nullptr;
}

std::string VideoStandardName(std::uint32_t standard)
{
    const Family* family = FamilyOf(standard);
    if (family == nullptr)
        return "unknown (" + Hex(standard) + ")";
    return std::string(family->name) + " (" + Hex(standard) + ")";
}

std::optional<std::uint32_t> ParseVideoStandard(std::string_view text)
{
    // A rate's name before a flag value: 24, 25, 30 and 50 are no standard's flag value.
    for (const Family& family : kFamilies)
        for (const char* rate : family.rateNames)
            if (rate != nullptr && text == rate)
                return family.members[0];
    std::optional<std::uint32_t> value;
    // from_chars takes no 0x prefix, so it is cut off first: "0x400" is read as "400" in base 16,
    // which is 1024. A bare "0x" leaves nothing to read and gives nullopt.
    if (text.starts_with("0x") || text.starts_with("0X"))
        value = ParseNumber(text.substr(2), 16);
    else if (IsDigits(text))
        value = ParseNumber(text, 10);
    else
        for (const Family& family : kFamilies)
            if (text == family.shortName)
                value = family.members[0];
    // A well-formed number still has to be a member of a family; 0 is turned away here.
    if (!value || !IsVideoStandard(*value))
        return std::nullopt;
    return value;
}

// Built from the table, so the text follows it when a family is added. Rates of one family stand
// together, as in "25, 50i, 29.97".
std::string VideoStandardNamesText()
{
    std::string rates, names;
    for (const Family& family : kFamilies) {
        for (const char* rate : family.rateNames)
            if (rate != nullptr)
                rates += (rates.empty() ? "" : ", ") + std::string(rate);
        names += (names.empty() ? "" : ", ") + std::string(family.shortName);
    }
    return rates + "; " + names + "; or a flag value such as 1 or 0x400";
}

std::string FramesToTimecodeText(std::uint32_t standard, std::uint32_t frames)
{
    CString text;
    FramesToTimecode(static_cast<KX_VIDEO_STANDARD>(standard), frames, text);
    return text.ToUtf8();
}

std::optional<std::uint32_t> ParseLength(std::string_view text, std::uint32_t standard)
{
    // A plain frame count does not depend on the standard, so "250" is 250 frames even when the
    // standard is unknown.
    if (IsDigits(text))
        return ParseNumber(text, 10);
    // HH...:MM:SS:FF with at least two hour digits.
    if (text.size() < 11 || !IsVideoStandard(standard))
        return std::nullopt;
    // The part from the first colon to the end, ":MM:SS:FF", is nine characters, and whatever
    // stands before it is hours. For "100:00:00:00", twelve characters, hours is 3 and tail is
    // ":00:00:00".
    const std::size_t hours = text.size() - 9;
    const std::string_view tail = text.substr(hours);
    const bool shape = IsDigits(text.substr(0, hours)) && tail[0] == ':' && IsDigits(tail.substr(1, 2)) &&
                       tail[3] == ':' && IsDigits(tail.substr(4, 2)) && (tail[6] == ':' || tail[6] == ';') &&
                       IsDigits(tail.substr(7, 2));
    if (!shape)
        return std::nullopt;
    const CString timecode = CString::FromUtf8(text);
    const auto frames =
        static_cast<std::uint32_t>(TimecodeToFrames(timecode, static_cast<KX_VIDEO_STANDARD>(standard)));
    // A label that does not exist (minute 60, a frame past the rate, a dropped label) does not
    // come back as written. A ':' before the frames is taken under any standard, a ';' only
    // where the standard itself writes one.
    auto plain = [](std::string t) {
        std::replace(t.begin(), t.end(), ';', ':');
        return t;
    };
    // The count is written out again to be compared with the input; this is how a well-shaped
    // label that names no frame is found.
    const std::string own = FramesToTimecodeText(standard, frames);
    // The comparison comes first because it also proves that own is as long as text; only then is
    // the index size() - 3, the separator before the frames, certain to be in range.
    if (plain(own) != plain(std::string(text)) || (tail[6] == ';' && own[own.size() - 3] != ';'))
        return std::nullopt;
    return frames;
}

}  // namespace workstation::library
