// Clips from real media files: what the probe reads from each file of the test media, and the
// refusal of every file no clip can be made of.

#include "workstation/media/MediaImport.h"

#include "host/KXVideoStandard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace workstation;
using namespace workstation::media;

namespace {

// Path of a test media file, kept as a path because PlanMediaImport and the file operations below
// take it so.
fs::path Media(const std::string& name)
{
    return fs::path(TG_TEST_MEDIA) / name;
}

// What a file must give when no standard is named and the import has to choose one from the file
// itself.
struct GoodFile {
    const char* name;
    std::uint32_t standard;
    std::uint32_t frames;
    std::uint32_t channels;
    std::uint32_t classes;  // 1 picture, 2 sound
};

// The files are made at these rates for these durations (lavfi rounds a duration up to a
// whole frame).
const GoodFile kGoodFiles[] = {
    {"p25_2ch.mov", KX_VIDEOSTANDARD_PAL_25_1, 100, 2, 3},
    {"df2997_8ch.mov", KX_VIDEOSTANDARD_NTSC_2997DF_1, 1859, 8, 3},
    {"p30_0ch.mov", KX_VIDEOSTANDARD_NTSC_30_1, 60, 0, 1},
    {"p24_2ch.mov", KX_VIDEOSTANDARD_FILM_24_1, 48, 2, 3},
    {"p50_8ch.mov", KX_VIDEOSTANDARD_PAL_50_1, 100, 8, 3},
    {"df5994_2ch.mov", KX_VIDEOSTANDARD_NTSC_5994DF_1, 3717, 2, 3},
    {"i50_0ch.mov", KX_VIDEOSTANDARD_PAL_25_1, 50, 0, 1},
    {"sound_8ch.wav", KX_VIDEOSTANDARD_PAL_25_1, 75, 8, 2},
};

// Sound alone has no frame rate and is counted in PAL 25: the 3 s of sound_8ch.wav make 75 frames,
// with media class 2 only.
TEST(MediaImportTest, EachFileGivesItsLengthStandardAndChannels)
{
    for (const GoodFile& file : kGoodFiles) {
        SCOPED_TRACE(file.name);
        const MediaImportPlan plan = PlanMediaImport(Media(file.name), std::nullopt);
        // Must be an ASSERT, since the next line dereferences the clip. It ends the whole test, so
        // files further down the table are then not tried.
        ASSERT_TRUE(plan.clip) << plan.error;
        const workstation::library::ClipInfo& clip = plan.clip->info;
        EXPECT_EQ(file.standard, clip.videoStandard);
        EXPECT_EQ(file.frames, clip.lengthFrames);
        EXPECT_EQ(file.channels, clip.audioChannels);
        EXPECT_EQ(file.classes, clip.mediaClasses);
        // The clip keeps the canonical path of its file, and its name is the file's name without
        // the extension.
        EXPECT_EQ(fs::weakly_canonical(Media(file.name)).string(), clip.mediaFile);
        EXPECT_EQ(fs::path(file.name).stem().string(), clip.name);
    }
}

// 50i has 50 fields but 25 frames a second. Read as fields, the clip would come out at twice its
// rate and length.
TEST(MediaImportTest, InterlacedFileIsReadAsFramesNotFields)
{
    const MediaImportPlan plan = PlanMediaImport(Media("i50_0ch.mov"), std::nullopt);
    ASSERT_TRUE(plan.clip) << plan.error;
    EXPECT_TRUE(plan.facts.interlaced);
    EXPECT_EQ((FrameRate{25, 1}), plan.facts.rate);
}

// A file and the words that must stand in its refusal when no standard is given.
struct BadFile {
    const char* name;
    const char* says;  // part of the refusal
};

// The reasons come from different checks: the picture's rate, the content, the container's
// completeness, and the path itself, which may be a folder, empty or missing.
const BadFile kBadFiles[] = {
    {"r23976.mov", "runs at 23.976 frames per second"},
    {"r48.mov", "runs at 48 frames per second"},
    {"r120.mov", "runs at 120 frames per second"},
    {"vfr.mkv", "variable frame rate"},
    {"notes.txt", "not a media file"},
    {"subtitles.srt", "neither picture nor sound"},
    {"truncated.mov", "cut short"},
    {"no_index.mov", "not a media file"},
    {"folder.mov", "is a folder"},
    {"empty.mov", "is empty"},
    {"missing.mov", "no such file"},
};

// The refusal must also name the file, because an import of several files reports them together.
TEST(MediaImportTest, EveryBadFileIsRefusedWithItsReason)
{
    for (const BadFile& file : kBadFiles) {
        SCOPED_TRACE(file.name);
        const MediaImportPlan plan = PlanMediaImport(Media(file.name), std::nullopt);
        EXPECT_FALSE(plan.clip);
        EXPECT_NE(std::string::npos, plan.error.find(file.says)) << plan.error;
        EXPECT_NE(std::string::npos, plan.error.find(file.name)) << plan.error;
    }
}

// The user must learn from the refusal which rates are taken, and that --standard is the way to
// import the file all the same.
TEST(MediaImportTest, RateRefusalNamesTheFamilies)
{
    const MediaImportPlan plan = PlanMediaImport(Media("r23976.mov"), std::nullopt);
    for (const char* family : {"25p and 50i", "29.97 drop-frame", "30", "24", "50", "59.94 drop-frame", "--standard"})
        EXPECT_NE(std::string::npos, plan.error.find(family)) << family << " in " << plan.error;
}

// A file imported with a standard the caller names, whatever the file's own rate.
struct ChosenStandard {
    const char* name;
    std::uint32_t standard;
    std::uint32_t frames;  // the file's duration in the standard's frames
};

// The frame count is the duration times the standard's rate, rounded: 3.88 s x 25 = 97, 3 s x
// 59.94 = 179.8 so 180, and the 4 s of p25_2ch x 30 = 120.
const ChosenStandard kChosen[] = {
    {"r23976.mov", KX_VIDEOSTANDARD_FILM_24_1, 48},  // 48 frames of 1001/24000 s: 2.002 s
    {"vfr.mkv", KX_VIDEOSTANDARD_PAL_25_1, 97},      // 3.88 s
    {"sound_8ch.wav", KX_VIDEOSTANDARD_NTSC_5994DF_1, 180},
    {"p25_2ch.mov", KX_VIDEOSTANDARD_PAL_25_3, 100},  // another standard of the same family
    {"p25_2ch.mov", KX_VIDEOSTANDARD_NTSC_30_1, 120},
};

TEST(MediaImportTest, GivenStandardCountsTheDurationInItsFrames)
{
    for (const ChosenStandard& file : kChosen) {
        SCOPED_TRACE(std::string(file.name) + " as " + std::to_string(file.standard));
        const MediaImportPlan plan = PlanMediaImport(Media(file.name), file.standard);
        ASSERT_TRUE(plan.clip) << plan.error;
        // The very standard given must be kept: PAL_25_3 is not to be replaced by the PAL_25_1
        // that the file gets by itself.
        EXPECT_EQ(file.standard, plan.clip->info.videoStandard);
        EXPECT_EQ(file.frames, plan.clip->info.lengthFrames);
    }
}

TEST(MediaImportTest, UnreadableFileIsRefused)
{
    // File permissions do not stop the superuser, so the file would be read and the refusal could
    // not be seen.
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser reads every file";
    // The process id in the name keeps test processes that run at the same time from using each
    // other's file.
    const fs::path file = fs::temp_directory_path() / ("tg-unreadable-" + std::to_string(getpid()) + ".mov");
    // Works on a copy, so the shared test media keeps its permissions.
    fs::copy_file(Media("p30_0ch.mov"), file, fs::copy_options::overwrite_existing);
    fs::permissions(file, fs::perms::none);
    const MediaImportPlan plan = PlanMediaImport(file, std::nullopt);
    // Removed before the checks, so a failure leaves nothing behind. Deleting needs rights on the
    // folder, not on the file, so it works without any permissions on the file.
    fs::remove(file);
    EXPECT_FALSE(plan.clip);
    EXPECT_NE(std::string::npos, plan.error.find("cannot be read")) << plan.error;
}

}  // namespace
