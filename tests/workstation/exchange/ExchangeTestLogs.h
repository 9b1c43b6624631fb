/*
 * Builds the clips and entry lists that the exchange tests write out and read back. Clip puts a
 * fixed identity and name round the standard, length and entries it is given; RoundTripLogs calls
 * it for each log and takes its bulk entries from ManyEntries. The functions return fresh values,
 * so a test may change its copy without touching another's.
 */
#pragma once
// The clips and logs the exchange tests share: one clip of each frame-rate family the formats
// must get right, and the logs of the round trips.

#include "workstation/exchange/ExchangeLog.h"

#include <string>
#include <vector>

namespace exchange_test {

using workstation::exchange::ClipLog;
using workstation::exchange::Entry;

inline constexpr std::uint32_t kPal25 = 0x00000001;
inline constexpr std::uint32_t kNtsc2997Df = 0x00000002;
inline constexpr std::uint32_t kNtsc5994Df = 0x00000800;
inline constexpr std::uint32_t kFilm24 = 0x00000200;

inline ClipLog Clip(std::uint32_t standard, std::uint32_t length, std::vector<Entry> entries = {})
{
    ClipLog clip;
    clip.guid = "0F5C1A2B-3D4E-4F50-8162-738495A6B7C8";
    // The quotes, ampersand and angle brackets have to be escaped where the name goes into XML,
    // and the quotes in JSON.
    clip.name = "防汛演练 \"A\" & <B>";
    clip.standard = standard;
    clip.lengthFrames = length;
    clip.entries = std::move(entries);
    return clip;
}

struct TestLog {
    std::string name;
    ClipLog clip;
};

inline std::vector<Entry> ManyEntries(int count)
{
    std::vector<Entry> entries;
    // Entry 0 has no sound bite, 1 no note and 3 neither. Passages are five frames long and start
    // nine apart, so with 10000 the last ends at 9999 * 9 + 5 = 89996, inside the clip's 90000
    // frames.
    for (int i = 0; i < count; ++i)
        entries.push_back({i * 9, i * 9 + 5, i % 3 == 0 ? "" : "同期声 " + std::to_string(i),
                           i % 2 == 0 ? "场记 " + std::to_string(i) : ""});
    return entries;
}

inline std::vector<TestLog> RoundTripLogs()
{
    const std::string hard = "他说：“好的”😀 \"quoted\" & <b> 'x'";
    const std::string lines = "第一行\t制表\n第二行 & <i>";
    // The drop-frame lengths are one hour: 6 * 17982 = 107892 and 6 * 35964 = 215784. The last
    // entry of the 29.97 log starts at 0, out of time order, which makes vtt move it.
    return {
        {"empty", Clip(kPal25, 90000)},
        {"one entry", Clip(kPal25, 90000, {{250, 500, "同期声", "场记"}})},
        {"first and last frame", Clip(kPal25, 90000, {{0, 10, "开头", "first"}, {89999, 90000, "结尾", "last"}})},
        {"29.97 minute boundary", Clip(kNtsc2997Df, 107892,
                                       {{1798, 1799, "a", "b"},
                                        {1799, 1800, "c", ""},
                                        {1800, 1801, "", "d"},
                                        {17981, 17982, "e", "f"},
                                        {17982, 19782, "g", "h"},
                                        {0, 107892, "all", "all"}})},
        {"59.94 minute boundary", Clip(kNtsc5994Df, 215784,
                                       {{3599, 3600, "a", "b"},
                                        {3600, 3604, "c", "d"},
                                        {7195, 7196, "e", ""},
                                        {35963, 35964, "", "f"},
                                        {35964, 35965, "g", "h"}})},
        {"hard texts", Clip(kPal25, 90000, {{25, 50, hard, lines}, {50, 75, lines, hard}, {75, 100, "a|b", "c|d"}})},
        {"10000 entries", Clip(kFilm24, 90000, ManyEntries(10000))},
    };
}

}  // namespace exchange_test
