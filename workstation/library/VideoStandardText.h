#pragma once
// Video standards as people name them, and clip lengths as timecode, for the command line and
// the desk's clip list.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace workstation::library {

// "PAL 25", "NTSC 29.97 drop-frame", ... with the flag value; "unknown (0x...)" otherwise.
std::string VideoStandardName(std::uint32_t standard);
bool IsVideoStandard(std::uint32_t standard);

// A standard from its family's rate (25 or 50i, 29.97, 30, 24, 50, 59.94) or short name (pal25,
// ntsc2997df, ntsc30, film24, pal50, ntsc5994df), either giving the first standard of the
// family, or from its number (decimal or 0x hexadecimal). std::nullopt for anything that is
// no standard.
std::optional<std::uint32_t> ParseVideoStandard(std::string_view text);

// The names ParseVideoStandard takes, for a usage text or a refusal:
// "25, 50i, 29.97, ...; pal25, ntsc2997df, ...; or a flag value such as 1 or 0x400".
std::string VideoStandardNamesText();

// The frame count as timecode under the standard; empty under a value that is no standard.
std::string FramesToTimecodeText(std::uint32_t standard, std::uint32_t frames);

// A length given as a frame count or as a well-formed timecode (HH:MM:SS:FF, ';' before the
// frames in the drop-frame families) under the standard.
std::optional<std::uint32_t> ParseLength(std::string_view text, std::uint32_t standard);

}  // namespace workstation::library
