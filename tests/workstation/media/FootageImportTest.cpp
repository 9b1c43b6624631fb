// Footage as encoders write it (tests/workstation/media/make-footage-corpus.sh): reordered
// frames, open GOPs, intra codecs in MOV and MXF, interlaced MPEG-2, a timecode track, VP9 in
// WebM, AAC, PCM and Opus sound; each imports with its standard, length and channels. A phone's
// variable-rate picture is conformed to a standard, and its proxy runs at that constant rate.

#include "workstation/media/MediaImport.h"
#include "workstation/media/MediaJobWork.h"
#include "workstation/media/MediaStandard.h"

#include "host/KXVideoStandard.h"
#include "workstation/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace workstation;
using namespace workstation::media;

namespace {

fs::path Footage(const std::string& name)
{
    return fs::path(TG_FOOTAGE_CORPUS) / name;
}

struct FootageFile {
    const char* name;
    std::uint32_t standard;
    std::uint32_t frames;
    std::uint32_t channels;
    bool interlaced;
};

const FootageFile kFootage[] = {
    {"h264_25.mp4", KX_VIDEOSTANDARD_PAL_25_1, 50, 2, false},                 // B-pyramid, AAC
    {"h264_opengop_2997.mp4", KX_VIDEOSTANDARD_NTSC_2997DF_1, 60, 1, false},  // open GOPs
    {"h264_5994.mp4", KX_VIDEOSTANDARD_NTSC_5994DF_1, 120, 8, false},         // AAC 7.1
    {"h264_30.mov", KX_VIDEOSTANDARD_NTSC_30_1, 60, 8, false},                // PCM
    {"h264_50.mkv", KX_VIDEOSTANDARD_PAL_50_1, 100, 2, false},                // no frame count
    {"hevc_25.mp4", KX_VIDEOSTANDARD_PAL_25_1, 50, 2, false},
    {"hevc_5994.mov", KX_VIDEOSTANDARD_NTSC_5994DF_1, 120, 1, false},  // open GOPs, PCM
    {"prores_25.mov", KX_VIDEOSTANDARD_PAL_25_1, 25, 2, false},
    {"prores_25.mxf", KX_VIDEOSTANDARD_PAL_25_1, 25, 2, false},
    {"dnxhr_24.mov", KX_VIDEOSTANDARD_FILM_24_1, 24, 2, false},
    {"dnxhr_50.mxf", KX_VIDEOSTANDARD_PAL_50_1, 50, 2, false},  // a track per channel
    {"mpeg2_50i.mxf", KX_VIDEOSTANDARD_PAL_25_1, 50, 8, true},  // eight mono tracks
    {"timecode_2997.mov", KX_VIDEOSTANDARD_NTSC_2997DF_1, 60, 2, false},
    {"vp9_30.webm", KX_VIDEOSTANDARD_NTSC_30_1, 60, 2, false},  // Opus
    {"vp9_24.webm", KX_VIDEOSTANDARD_FILM_24_1, 48, 8, false},
    {"vp9_2997.webm", KX_VIDEOSTANDARD_NTSC_2997DF_1, 60, 1, false},
};

TEST(FootageImportTest, FootageAsEncodersWriteItImportsWithItsStandardLengthAndChannels)
{
    for (const FootageFile& file : kFootage) {
        SCOPED_TRACE(file.name);
        const MediaImportPlan plan = PlanMediaImport(Footage(file.name), std::nullopt);
        ASSERT_TRUE(plan.clip) << plan.error;
        const workstation::library::ClipInfo& clip = plan.clip->info;
        EXPECT_EQ(file.standard, clip.videoStandard);
        EXPECT_EQ(file.frames, clip.lengthFrames);
        EXPECT_EQ(file.channels, clip.audioChannels);
        EXPECT_EQ(3u, clip.mediaClasses);
        EXPECT_EQ(file.interlaced, plan.facts.interlaced);
        EXPECT_FALSE(plan.facts.variableRate);
        EXPECT_EQ("", plan.conformed);
    }
}

TEST(FootageImportTest, FootageAtARateOfNoStandardIsRefusedAsBefore)
{
    const std::pair<const char*, const char*> cases[] = {
        {"h264_23976.mp4", "its picture runs at 23.976 frames per second"},
        {"h264_60.mp4", "its picture runs at 60 frames per second"},
    };
    for (const auto& [name, says] : cases) {
        SCOPED_TRACE(name);
        const MediaImportPlan plan = PlanMediaImport(Footage(name), std::nullopt);
        EXPECT_FALSE(plan.clip);
        EXPECT_NE(std::string::npos, plan.reason.find(says)) << plan.reason;
        EXPECT_TRUE(plan.standardWouldImport);
    }
}

struct PhoneCase {
    const char* name;
    std::optional<std::uint32_t> given;
    std::uint32_t standard;
    std::uint32_t frames;  // the file's duration in the standard's frames
    const char* conformed;
};

// 30 frames per second nominal with a frame in twenty dropped and some late: 28.5 on average.
const PhoneCase kPhone[] = {
    {"phone_vfr.mp4", std::nullopt, KX_VIDEOSTANDARD_NTSC_2997DF_1, 90,
     "variable frame rate, conformed to 29.97: 90 frames"},
    {"phone_vfr.mov", std::nullopt, KX_VIDEOSTANDARD_NTSC_2997DF_1, 60,
     "variable frame rate, conformed to 29.97: 60 frames"},
    {"phone_vfr.mp4", KX_VIDEOSTANDARD_PAL_25_1, KX_VIDEOSTANDARD_PAL_25_1, 75,
     "variable frame rate, conformed to 25: 75 frames"},
    {"phone_vfr.mov", KX_VIDEOSTANDARD_NTSC_30_1, KX_VIDEOSTANDARD_NTSC_30_1, 60,
     "variable frame rate, conformed to 30: 60 frames"},
};

TEST(FootageImportTest, APhonesVariableRateIsConformedToAStandardAndSaysSo)
{
    for (const PhoneCase& file : kPhone) {
        SCOPED_TRACE(std::string(file.name) + " given " + std::to_string(file.given.value_or(0)));
        const MediaImportPlan plan = PlanMediaImport(Footage(file.name), file.given);
        ASSERT_TRUE(plan.clip) << plan.error;
        EXPECT_TRUE(plan.facts.variableRate);
        EXPECT_LT(plan.facts.width, plan.facts.height) << "portrait";
        EXPECT_EQ(file.standard, plan.clip->info.videoStandard);
        EXPECT_EQ(file.frames, plan.clip->info.lengthFrames);
        EXPECT_EQ(2u, plan.clip->info.audioChannels);
        EXPECT_EQ(file.conformed, plan.conformed);
    }
}

// ffprobe decoding every frame of a file's picture: its time base, then a time per frame.
std::vector<long long> DecodedFrameTimes(const fs::path& file, std::string& timeBase)
{
    const std::string command =
        "ffprobe -v error -select_streams v:0 -show_entries stream=time_base:frame=pts "
        "-of csv=p=0 '" +
        file.string() + "'";
    std::vector<long long> times;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return times;
    char line[256];
    while (std::fgets(line, sizeof(line), pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == ','))
            text.pop_back();
        if (text.find('/') != std::string::npos)
            timeBase = text;
        else if (!text.empty())
            times.push_back(std::stoll(text));
    }
    pclose(pipe);
    return times;
}

// Frame n of the proxy is frame n of the clip: as many frames as the clip, one step apart.
TEST(FootageImportTest, TheProxyOfConformedOrReorderedFootageRunsAtTheClipsConstantRate)
{
    const TempFolder folder;
    const MediaCache cache(folder / "cache");
    const std::atomic<bool> cancel{false};
    const char* const names[] = {"phone_vfr.mp4", "phone_vfr.mov", "hevc_5994.mov", "vp9_2997.webm", "mpeg2_50i.mxf"};
    int n = 0;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        MediaImportPlan plan = PlanMediaImport(Footage(name), std::nullopt);
        ASSERT_TRUE(plan.clip) << plan.error;
        workstation::library::ClipInfo clip = plan.clip->info;
        clip.guid = "00000000-0000-0000-0000-00000000000" + std::to_string(n++);
        const MediaJobResult result = DoMediaJob(
            clip, workstation::library::MediaJobKind::proxy, cache, [](double) {}, cancel);
        ASSERT_EQ(MediaJobResult::Kind::done, result.kind) << result.message;

        std::string timeBase;
        const std::vector<long long> times =
            DecodedFrameTimes(cache.FileOf(clip.guid, workstation::library::MediaJobKind::proxy), timeBase);
        EXPECT_EQ(clip.lengthFrames, times.size());
        // The proxy's time base is 1/rate.num of the clip's standard: each frame rate.den on.
        const FrameRate rate = FrameRateOfStandard(clip.videoStandard);
        EXPECT_EQ("1/" + std::to_string(rate.num), timeBase);
        for (std::size_t i = 0; i < times.size(); ++i)
            if (times[i] - times.front() != static_cast<long long>(i) * rate.den) {
                ADD_FAILURE() << "frame " << i << " at " << times[i] - times.front() << ", not at "
                              << static_cast<long long>(i) * rate.den;
                break;
            }
    }
}

}  // namespace
