#pragma once
// A media library file for the desk's benchmarks: two clips for each log size (a drop of the
// one after the other loads a clip every time), their logs stored in the library, and the clip
// list of a newsroom's day.

#include "logkeeper/LogData.h"
#include "logkeeper/LogString.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace bench {

inline constexpr int kLogSizes[] = {10000, 100000};
inline constexpr int kListedClips = 10000;

// A log of the given number of entries, each a second long, with short texts.
inline std::u16string LogText(int entries)
{
    CLogDataArray log;
    for (int i = 0; i < entries; ++i) {
        SLOGDATA entry;
        entry.nInPoint = i * 25;
        entry.nOutPoint = i * 25 + 20;
        entry.strSoundBite = u"市长：夜班车下月开通。";
        entry.strLogNote = u"近景";
        log.Add(entry);
    }
    const CString text = FormatLogString(log, KX_VIDEOSTANDARD_PAL_25_1);
    return std::u16string(text.GetString(), static_cast<std::size_t>(text.GetLength()));
}

// Makes the library at path; the GUIDs of the two long-log clips of each log size.
inline std::map<int, std::vector<std::string>> MakeLongLogLibrary(const std::filesystem::path& path)
{
    workstation::library::SqliteLibraryStore library(path);
    std::map<int, std::vector<std::string>> guids;
    for (const int entries : kLogSizes) {
        workstation::library::ClipRecord clip;
        clip.info.lengthFrames = static_cast<std::uint32_t>(entries) * 25 + 25;
        clip.info.videoStandard = 1;
        clip.info.audioChannels = 2;
        clip.info.mediaClasses = 1;
        clip.attributes.push_back({CString(KXLOG_ATTRIBUTE_KEY).ToUtf8(), LogText(entries)});
        for (const char* which : {"甲", "乙"}) {
            clip.info.name = "长场记 " + std::to_string(entries) + which;
            guids[entries].push_back(library.AddClip(clip).guid);
        }
    }
    std::vector<workstation::library::ClipRecord> many;
    for (int i = 0; i < kListedClips; ++i) {
        workstation::library::ClipRecord clip;
        clip.info.name = "素材 " + std::to_string(i);
        clip.info.lengthFrames = 250 + static_cast<std::uint32_t>(i);
        clip.info.videoStandard = 1;
        clip.info.audioChannels = 2;
        clip.info.mediaClasses = 1;
        many.push_back(std::move(clip));
    }
    library.AddClips(many);
    return guids;
}

}  // namespace bench
