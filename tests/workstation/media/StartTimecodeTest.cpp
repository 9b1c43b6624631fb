// The camera's start timecode, from files ffmpeg made with one, against Debian's mediainfo as a
// reader of its own; and each editor's format carrying it out and back: the source in of an entry
// at frame n is start + n and reads back as frame n.
#include "workstation/exchange/ExchangeLog.h"
#include "workstation/exchange/ExchangeReaders.h"
#include "workstation/exchange/ExchangeWriters.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/library/SourceTimecode.h"
#include "workstation/library/VideoStandardText.h"
#include "workstation/media/MediaImport.h"
#include "workstation/media/StartTimecodePlan.h"

#include "host/KXVideoStandard.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace workstation::library;
using namespace workstation::media;
namespace ex = workstation::exchange;

namespace {

// TG_FOOTAGE_CORPUS has to come from the build as a string holding the folder's path; there is no
// default here.
fs::path Corpus(const std::string& name)
{
    return fs::path(TG_FOOTAGE_CORPUS) / name;
}

// The first "Other" track's first-frame timecode as mediainfo reads it (the timecode track of a
// MOV, the material package of an MXF file).
std::string MediainfoStart(const fs::path& file)
{
    // The template puts a bar after the value of each track it prints. The single quotes keep the
    // shell from acting on the semicolon, the percent signs and the bar.
    const std::string command = "mediainfo '--Inform=Other;%TimeCode_FirstFrame%|' '" + file.string() + "'";
    // The deleter closes the pipe on each way out, and it is not called when popen gave null.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return "(mediainfo did not run)";
    // The output is gathered in pieces, so it may be longer than the buffer.
    std::string text;
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe.get()))
        text += buffer.data();
    // "10:00:00:00|11:00:00:00|" gives "10:00:00:00". Without a bar, find gives npos and the whole
    // text comes back, so no output at all becomes an empty result, which the first test refuses.
    return text.substr(0, text.find('|'));
}

struct Sample {
    const char* file;
    std::uint32_t standard;
    const char* reel;
};

// Each of the three standards comes once in a MOV and once in an MXF file, since the two
// containers hold their timecode in different places.
const Sample kSamples[] = {
    {"tc25.mov", KX_VIDEOSTANDARD_PAL_25_1, "A001"},      {"tcdf2997.mov", KX_VIDEOSTANDARD_NTSC_2997DF_1, ""},
    {"tcdf5994.mov", KX_VIDEOSTANDARD_NTSC_5994DF_1, ""}, {"tc25.mxf", KX_VIDEOSTANDARD_PAL_25_1, ""},
    {"tcdf2997.mxf", KX_VIDEOSTANDARD_NTSC_2997DF_1, ""}, {"tcdf5994.mxf", KX_VIDEOSTANDARD_NTSC_5994DF_1, ""},
};

// The check is an EXPECT because gtest's ASSERT macros return without a value and can't be used in
// a function that returns one. After a failed import the caller gets a default ClipInfo and goes
// on, so its own checks may fail as well.
ClipInfo Imported(const std::string& file)
{
    const MediaImportPlan plan = PlanMediaImport(Corpus(file), std::nullopt);
    EXPECT_TRUE(plan.clip) << file << ": " << plan.error;
    return plan.clip ? plan.clip->info : ClipInfo{};
}

// Builds the log the way the writers and readers need it: the clip's standard, length and reel,
// the start as a frame count, and one entry for each frame asked for. Entry times stay relative to
// the clip; adding the start is left to the writers.
ex::ClipLog LogOf(const ClipInfo& clip, const std::vector<int>& frames)
{
    ex::ClipLog log;
    log.guid = "6f1c2b1e-8a41-4c1d-9a65-0c6f3e1d2a10";
    log.name = clip.name;
    log.standard = clip.videoStandard;
    log.lengthFrames = clip.lengthFrames;
    // When the start can't be turned into frames of the clip's standard, sourceStart stays as it
    // was, which is why the round trip asserts it before using it.
    if (const auto start = SourceStartFrames(clip))
        log.sourceStart = *start;
    log.reel = clip.reelName;
    // The out is exclusive, so n to n + 1 is a single frame: frame 25 at 25 frames a second runs
    // from 1.000 s to 1.040 s.
    for (int n : frames)
        log.entries.push_back({n, n + 1, "bite " + std::to_string(n), ""});
    return log;
}

}  // namespace

TEST(StartTimecode, TheStoredStartIsTheOneMediainfoReads)
{
    for (const Sample& sample : kSamples) {
        const ClipInfo clip = Imported(sample.file);
        const std::string expected = MediainfoStart(Corpus(sample.file));
        EXPECT_EQ(clip.startTimecode, expected) << sample.file;
        // Without this check, a file in which neither reader finds a timecode would pass as
        // agreement.
        EXPECT_FALSE(expected.empty()) << sample.file;
        EXPECT_EQ(clip.videoStandard, sample.standard) << sample.file;
        EXPECT_EQ(clip.reelName, sample.reel) << sample.file;
        // A start can be stored and still not fit the clip's standard, so its conversion to frames
        // is checked apart from its text.
        EXPECT_TRUE(SourceStartFrames(clip)) << sample.file << ": " << SourceStartMismatch(clip);
    }
}

TEST(StartTimecode, EachEditorsFormatCarriesStartPlusFramesAndReadsThemBack)
{
    // Frame 0 is the start itself, and 29 lies beyond the first second at 25 frames a second,
    // where it is 1 second and 4 frames.
    const std::vector<int> frames = {0, 1, 12, 29};
    for (const Sample& sample : kSamples) {
        const ClipInfo clip = Imported(sample.file);
        const ex::ClipLog log = LogOf(clip, frames);
        // This has to stop the test, since the loop below dereferences sourceStart.
        ASSERT_TRUE(log.sourceStart) << sample.file;
        const ex::Exported edl = ex::WriteEdl(log, ex::EdlDialect::locator);
        for (int n : frames) {
            // The sum is made in frames and only then turned into text, so drop-frame numbering is
            // counted properly. For tc25.mov the start is 36000 s * 25 = 900000 frames, and frame
            // 12 is 900012, or 10:00:00:12.
            const std::string sourceIn =
                FramesToTimecodeText(clip.videoStandard, static_cast<std::uint32_t>(*log.sourceStart + n));
            // The eight spaces after the C tie the match to the first time column, the source in;
            // a record time with the same digits would not satisfy it.
            EXPECT_NE(edl.text.find(" C        " + sourceIn + " "), std::string::npos)
                << sample.file << " frame " << n << ": " << edl.text;
        }
        // An EDL event can't leave its reel out, so a clip without one is written as AX.
        const std::string reelField = clip.reelName.empty() ? "AX" : clip.reelName;
        EXPECT_NE(edl.text.find("001  " + reelField), std::string::npos) << edl.text;
        // The readers share one signature: each takes the log it is read against, which supplies
        // the standard and start needed to turn camera times back into clip frames.
        struct Format {
            const char* name;
            ex::Exported written;
            ex::Imported (*read)(const ex::ClipLog&, std::string_view);
        };
        const Format formats[] = {{"edl", edl, ex::ReadEdl},
                                  {"fcpxml", ex::WriteFcpxml(log), ex::ReadFcpxml},
                                  {"otio", ex::WriteOtio(log), ex::ReadOtio},
                                  {"csv", ex::WriteCsv(log, false), ex::ReadCsv}};
        for (const Format& format : formats) {
            const ex::Imported back = format.read(log, format.written.text);
            ASSERT_TRUE(back.Ok()) << sample.file << " " << format.name << ": " << back.error;
            // The sizes must agree before the loop below indexes back.entries.
            ASSERT_EQ(back.entries.size(), frames.size()) << sample.file << " " << format.name;
            for (std::size_t i = 0; i < frames.size(); ++i)
                EXPECT_EQ(back.entries[i].in, frames[i]) << sample.file << " " << format.name;
            // A round trip of the writer's own text should lose nothing, so whatever the reader
            // reports is a failure.
            for (const ex::Loss& loss : back.losses)
                ADD_FAILURE() << sample.file << " " << format.name << ": " << loss.message;
        }
    }
}

// FCPXML's asset and clip start at the camera's timecode, as seconds of its frame count; OTIO's
// available range starts at it.
TEST(StartTimecode, FcpxmlAndOtioStartAtTheCamerasTimecode)
{
    // 10:00:00:00 at 25 frames a second is frame 900000, and 900000 / 25 gives the 36000 s
    // expected below.
    const ex::ClipLog pal = LogOf(Imported("tc25.mov"), {0});
    EXPECT_NE(ex::WriteFcpxml(pal).text.find("start=\"36000s\""), std::string::npos);
    EXPECT_NE(ex::WriteFcpxml(pal).text.find("tcFormat=\"NDF\""), std::string::npos);
    // One hour counts 108000 numbers at 30 a second, less two for each of the 54 minutes that are
    // not a multiple of ten: 107892. Times 1001/30000 that is 107999892/30000, which divided by 12
    // gives 8999991/2500.
    const ex::ClipLog drop = LogOf(Imported("tcdf2997.mxf"), {0});
    // 01:00:00;00 is frame 107892 of drop-frame counting: 107892 * 1001/30000 s.
    EXPECT_NE(ex::WriteFcpxml(drop).text.find("start=\"8999991/2500s\""), std::string::npos)
        << ex::WriteFcpxml(drop).text;
    EXPECT_NE(ex::WriteFcpxml(drop).text.find("tcFormat=\"DF\""), std::string::npos);
    const std::string otio = ex::WriteOtio(drop).text;
    EXPECT_NE(otio.find("\"available_range\""), std::string::npos);
    // OTIO carries the start as a frame count at the clip's rate, not as seconds.
    EXPECT_NE(otio.find("\"value\": 107892.0"), std::string::npos) << otio;
}

// An EDL that counts from zero (written before the clip had a start) is read as the clip's
// frames and says so; one with times both before and after the start reports the ones before.
TEST(StartTimecode, AnEdlBeforeTheStartSaysSo)
{
    // No entries are needed: the reader takes only the clip's facts from this log, and the events
    // come from the EDL text.
    const ex::ClipLog log = LogOf(Imported("tc25.mov"), {});
    const std::string zero =
        "TITLE: old\nFCM: NON-DROP FRAME\n\n001  AX       V     C        00:00:00:05 00:00:00:10 01:00:00:00 "
        "01:00:00:05\n";
    const ex::Imported fromZero = ex::ReadEdl(log, zero);
    ASSERT_TRUE(fromZero.Ok()) << fromZero.error;
    ASSERT_EQ(fromZero.entries.size(), 1u);
    // The clip starts at 10:00:00:00, so 00:00:00:05 can't be a camera time. As no event lies
    // after the start, it is taken as frame 5 of the clip.
    EXPECT_EQ(fromZero.entries[0].in, 5);
    ASSERT_EQ(fromZero.losses.size(), 1u);
    EXPECT_EQ(fromZero.losses[0].kind, ex::LossKind::beforeSourceStart);

    // The added event is 7 frames past the start, which shows that this EDL uses camera times. The
    // first event then can't be placed, and only the second is kept, as frame 7.
    const std::string mixed = zero + "002  A001     V     C        10:00:00:07 10:00:00:09 01:00:00:05 01:00:00:07\n";
    const ex::Imported both = ex::ReadEdl(log, mixed);
    ASSERT_TRUE(both.Ok()) << both.error;
    ASSERT_EQ(both.entries.size(), 1u);
    EXPECT_EQ(both.entries[0].in, 7);
    // Other losses may stand beside this one, so the test looks for the kind and not for a count.
    bool toldBefore = false;
    for (const ex::Loss& loss : both.losses)
        toldBefore = toldBefore || loss.kind == ex::LossKind::beforeSourceStart;
    EXPECT_TRUE(toldBefore);
}

TEST(StartTimecode, AJumpingOrImpossibleTimecodeLeavesTheClipRelativeStart)
{
    // A timecode that can't be used must not stop the import: the clip is still planned, and the
    // reason goes into plan.timecode.
    for (const char* file : {"tc_jump.mxf", "tc_past24.mov"}) {
        const MediaImportPlan plan = PlanMediaImport(Corpus(file), std::nullopt);
        ASSERT_TRUE(plan.clip) << file << ": " << plan.error;
        EXPECT_EQ(plan.clip->info.startTimecode, "") << file;
        EXPECT_NE(plan.timecode.find("not used"), std::string::npos) << file << ": " << plan.timecode;
    }
    // The two reasons are told apart, so that the user learns what is wrong with the file.
    EXPECT_NE(PlanMediaImport(Corpus("tc_jump.mxf"), std::nullopt).timecode.find("jumps"), std::string::npos);
    EXPECT_NE(PlanMediaImport(Corpus("tc_past24.mov"), std::nullopt).timecode.find("24 hours"), std::string::npos);
    // A file that has no timecode gets a message of its own, not the one for a timecode that was
    // found and turned down.
    const MediaImportPlan none = PlanMediaImport(Corpus("h264_25.mp4"), std::nullopt);
    ASSERT_TRUE(none.clip);
    EXPECT_EQ(none.clip->info.startTimecode, "");
    EXPECT_NE(none.timecode.find("no start timecode"), std::string::npos) << none.timecode;
}

// What a file says, judged against the clip's standard.
TEST(StartTimecode, ARateOrCountingOtherThanTheStandardsIsKeptNotApplied)
{
    // A reading has three outcomes: kept and applied, kept but not applied because its rate or
    // counting differs from the standard's, or not kept at all.
    struct Case {
        TimecodeReading reading;
        std::uint32_t standard;
        const char* kept;
        bool applied;
        const char* said;
    };
    // Drop-frame counting is told by the last separator: 01:00:00:00 at 30000/1001 is
    // non-drop-frame and not applied, while a point counts as drop-frame and is stored as a
    // semicolon. Frame 25 is damaged at 25 frames a second, where frames run from 0 to 24. In the
    // last case the control byte and the trailing space are taken out of the reel, leaving TAPE 7.
    const Case cases[] = {
        {{"10:00:00:00", {25, 1}, "the timecode track", "", ""}, KX_VIDEOSTANDARD_PAL_25_1, "10:00:00:00", true, ""},
        {{"10:00:00:00", {30, 1}, "the timecode track", "", ""},
         KX_VIDEOSTANDARD_PAL_25_1,
         "10:00:00:00",
         false,
         "kept but not applied: it counts at 30"},
        {{"01:00:00:00", {30000, 1001}, "the timecode track", "", ""},
         KX_VIDEOSTANDARD_NTSC_2997DF_1,
         "01:00:00:00",
         false,
         "non-drop-frame"},
        {{"01:00:00.00", {30000, 1001}, "the picture stream", "", ""},
         KX_VIDEOSTANDARD_NTSC_2997DF_1,
         "01:00:00;00",
         true,
         ""},
        {{"01:00:00;01", {30000, 1001}, "the picture stream", "", ""},
         KX_VIDEOSTANDARD_NTSC_2997DF_1,
         "01:00:00;01",
         true,
         ""},
        {{"10:61:00:00", {25, 1}, "the timecode track", "", ""}, KX_VIDEOSTANDARD_PAL_25_1, "", false, "damaged"},
        {{"10:00:00:25", {25, 1}, "the timecode track", "", ""}, KX_VIDEOSTANDARD_PAL_25_1, "", false, "damaged"},
        {{"garbage", {25, 1}, "the timecode track", "", ""}, KX_VIDEOSTANDARD_PAL_25_1, "", false, "damaged"},
        {{"24:00:00:00", {25, 1}, "the timecode track", "", ""}, KX_VIDEOSTANDARD_PAL_25_1, "", false, "24 hours"},
        {{"10:00:00:00", {25, 1}, "the timecode track", "", "it jumps"},
         KX_VIDEOSTANDARD_PAL_25_1,
         "",
         false,
         "it jumps"},
        {{"10:00:00:00", {25, 1}, "the timecode track", "TAPE\x01 7 ", ""},
         KX_VIDEOSTANDARD_PAL_25_1,
         "10:00:00:00",
         true,
         "reel TAPE 7"},
    };
    for (const Case& c : cases) {
        const StartTimecodePlan plan = PlanStartTimecode(c.reading, c.standard);
        EXPECT_EQ(plan.start, c.kept) << c.reading.label;
        EXPECT_EQ(plan.applied, c.applied) << c.reading.label;
        EXPECT_NE(plan.report.find(c.said), std::string::npos) << c.reading.label << ": " << plan.report;
    }
}

// The reel field holds what an EDL allows, and an event of another reel is said; subtitles keep
// the clip's own media time.
TEST(StartTimecode, ReelsAreFittedAndComparedAndSubtitlesStayMediaTime)
{
    ex::ClipLog log = LogOf(Imported("tc25.mov"), {25});
    // The space, the slash and the Ü are not kept in the reel field: each becomes an underscore,
    // and the name is cut to eight characters, Card_7__.
    log.reel = "Card 7/Überfall";
    const ex::Exported edl = ex::WriteEdl(log, ex::EdlDialect::marker);
    EXPECT_NE(edl.text.find("001  Card_7__ V"), std::string::npos) << edl.text;
    ASSERT_FALSE(edl.losses.empty());
    EXPECT_EQ(edl.losses[0].kind, ex::LossKind::reelShortened);
    const ex::Imported back = ex::ReadEdl(log, edl.text);
    ASSERT_TRUE(back.Ok()) << back.error;
    ASSERT_EQ(back.entries.size(), 1u);
    EXPECT_EQ(back.entries[0].in, 25);
    // The reader has to compare the event's reel with the fitted form of the log's reel; against
    // the full name its own EDL would be reported as another reel. The message is evaluated only
    // on failure, when losses[0] exists.
    EXPECT_TRUE(back.losses.empty()) << back.losses[0].message;

    std::string other = edl.text;
    // The new reel is padded to the same eight characters, so the columns after it don't move.
    other.replace(other.find("Card_7__"), 8, "B099    ");
    const ex::Imported otherReel = ex::ReadEdl(log, other);
    ASSERT_TRUE(otherReel.Ok()) << otherReel.error;
    ASSERT_EQ(otherReel.losses.size(), 1u);
    EXPECT_EQ(otherReel.losses[0].kind, ex::LossKind::reelDiffers);
    // Another reel is reported, but the event is still read.
    EXPECT_EQ(otherReel.entries[0].in, 25);

    // Frame 25 at 25 frames a second is one second into the clip, whatever the camera's clock.
    EXPECT_NE(ex::WriteSrt(log).text.find("00:00:01,000 --> 00:00:01,040"), std::string::npos)
        << ex::WriteSrt(log).text;
    // WebVTT writes a point before the milliseconds where SRT writes a comma; the one-frame entry
    // lasts 40 ms in both.
    EXPECT_NE(ex::WriteVtt(log).text.find("00:00:01.000 --> 00:00:01.040"), std::string::npos)
        << ex::WriteVtt(log).text;
}
