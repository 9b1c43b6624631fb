// tgedit import as a user runs it: a child process on a library file of its own.

#include "workstation/TempFolder.h"
#include "workstation/TgEditChild.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace workstation;
using namespace workstation::library;

namespace {

// Full path of one of the test media files, as text because it goes straight into a tgedit
// argument list.
std::string Media(const std::string& name)
{
    return (fs::path(TG_TEST_MEDIA) / name).string();
}

// What is left of a tgedit run once it has ended. The tests expect status 0 for success, 1 for
// refused files or clips and 2 for a bad option value.
struct ProgramRun {
    int status;
    std::string output;
};

// Runs tgedit to its end and waits before it reads the output, so the text checked is that of a
// finished program.
ProgramRun Tgedit(const std::vector<std::string>& args)
{
    test::TgeditChild child(args);
    const int status = child.Wait();
    return {status, child.Output()};
}

// Each test gets a folder and a library of its own. Commands run in child processes on that
// library, and the tests then open the same file themselves to see what the commands really
// stored, not just what they printed.
class ImportCommandTest : public testing::Test {
protected:
    // Only serving or --create makes a library.
    void SetUp() override { ASSERT_EQ(0, Tgedit({"clips", "--create", "--library", m_library}).status); }

    // Opens the store anew on each call and closes it again, so the list shows what the last child
    // wrote and this process holds no store open while a child runs.
    std::vector<ClipInfo> Clips() const { return SqliteLibraryStore(m_library).ListClips(); }

    // Must stay above m_library, whose initializer builds its path from this folder; members are
    // constructed in the order they are declared.
    TempFolder m_folder;
    std::string m_library = (m_folder / "library.db").string();
};

// The good file comes first, so an import that added clips as it went would be caught by the
// count. Both bad files must be named, which shows that checking goes on after the first refusal.
TEST_F(ImportCommandTest, OneBadFileAddsNothing)
{
    ASSERT_EQ(0, Tgedit({"clips", "--library", m_library}).status);
    // The later check compares with this count and not with zero, so the test does not depend on
    // what a new library holds.
    const auto before = Clips().size();
    const ProgramRun run =
        Tgedit({"import", Media("p25_2ch.mov"), Media("notes.txt"), Media("r48.mov"), "--library", m_library});
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.output.find("notes.txt: it is not a media file")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("r48.mov: its picture runs at 48")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("nothing was imported")) << run.output;
    EXPECT_EQ(before, Clips().size());
}

// A file that names other files for FFmpeg to open (a playlist, a concat script) is refused as
// what it is, even when the files it names are media, and whatever its name says it is.
TEST_F(ImportCommandTest, APlaylistOrAListOfFilesIsRefusedWithItsKind)
{
    const auto before = Clips().size();
    const std::string media = Media("p25_2ch.mov");
    struct Case {
        const char* name;
        std::string text;
        const char* kind;
    };
    // Each list names a real media file by its full path, so the refusal cannot come from a
    // missing target. The first two have the same text under different names: the .mov must be
    // recognised by its content.
    const Case cases[] = {
        {"local.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4.0,\n" + media + "\n#EXT-X-ENDLIST\n", "(hls)"},
        {"disguised.mov", "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4.0,\n" + media + "\n#EXT-X-ENDLIST\n", "(hls)"},
        {"list.ffconcat", "ffconcat version 1.0\nfile '" + media + "'\n", "(concat)"},
    };
    for (const Case& c : cases) {
        const fs::path file = m_folder / c.name;
        // The temporary stream is closed at the end of this statement, so the whole text is on
        // disk before tgedit opens the file.
        std::ofstream(file) << c.text;
        const ProgramRun run = Tgedit({"import", file.string(), "--library", m_library});
        EXPECT_EQ(1, run.status) << c.name;
        EXPECT_NE(std::string::npos, run.output.find(std::string(c.name) + ": FFmpeg takes it for ")) << run.output;
        EXPECT_NE(std::string::npos, run.output.find(c.kind)) << run.output;
        EXPECT_NE(std::string::npos, run.output.find("never a playlist or a list of other files")) << run.output;
    }
    EXPECT_EQ(before, Clips().size());
}

TEST_F(ImportCommandTest, ClipsKeepTheirFilesAndGetTheirJobs)
{
    // df2997_8ch has 1859 frames of 1001/30000 s, about 62.03 s, which is 1488.7 frames of 24 and
    // rounds to 1489: 00:01:02:01. r23976 lasts 2.002 s, 48.05 frames, and rounds to 48:
    // 00:00:02:00.
    const ProgramRun run = Tgedit(
        {"import", Media("df2997_8ch.mov"), Media("r23976.mov"), "--standard", "film24", "--library", m_library});
    ASSERT_EQ(0, run.status) << run.output;
    // A given standard holds for every file; each counts its duration in frames of 24.
    EXPECT_NE(std::string::npos, run.output.find("00:01:02:01  Film 24 (0x200)  8 channels  df2997_8ch")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("00:00:02:00  Film 24 (0x200)  2 channels  r23976")) << run.output;
    const auto clips = Clips();
    // Only clips with a media file are collected; any other clip in the library is passed over.
    std::vector<std::string> files;
    for (const ClipInfo& clip : clips)
        if (!clip.mediaFile.empty())
            files.push_back(clip.mediaFile);
    // Compares the order as well as the paths: the clips are listed in the order of the command
    // line. The stored path is the canonical one, so it does not depend on the folder tgedit was
    // started in.
    EXPECT_EQ((std::vector<std::string>{fs::weakly_canonical(Media("df2997_8ch.mov")).string(),
                                        fs::weakly_canonical(Media("r23976.mov")).string()}),
              files);

    // Import only queues the jobs. No serving tgedit runs in this test, so they must still be
    // queued when they are listed.
    const ProgramRun jobs = Tgedit({"jobs", "--library", m_library});
    ASSERT_EQ(0, jobs.status) << jobs.output;
    for (const char* kind : {"proxy  queued  df2997_8ch", "thumbnails  queued  df2997_8ch", "peaks  queued  r23976"})
        EXPECT_NE(std::string::npos, jobs.output.find(kind)) << kind << " in " << jobs.output;
}

}  // namespace

namespace {

// A command line without its --library option, which the test appends, and a part of the refusal
// it must give.
struct ImportForm {
    std::vector<std::string> args;
    const char* says;
};

// "import" also adds an editor's marker file to a clip's log: a clip and a file.
TEST_F(ImportCommandTest, ImportTellsMediaFilesFromAClipAndItsMarkerFile)
{
    // The first and last forms differ only in the command: import reads a first argument that is
    // no file as a clip's name, while import-media takes it for a media file. A single missing
    // path, or a first argument that exists, is handled as media by import too.
    const ImportForm forms[] = {
        {{"import", "no such clip", Media("notes.txt")}, "no clip \"no such clip\""},
        {{"import", Media("missing.mov")}, "missing.mov: there is no such file"},
        {{"import", Media("notes.txt"), Media("missing.mov")}, "notes.txt: it is not a media file"},
        {{"import-media", "no such clip", Media("notes.txt")}, "no such clip: there is no such file"},
    };
    for (const ImportForm& form : forms) {
        // A copy, since the table is const and each run needs the library option added at the end.
        std::vector<std::string> args = form.args;
        args.insert(args.end(), {"--library", m_library});
        const ProgramRun run = Tgedit(args);
        EXPECT_EQ(1, run.status);
        EXPECT_NE(std::string::npos, run.output.find(form.says)) << form.says << " in " << run.output;
    }
}

}  // namespace

namespace {

// The same as Media, for the footage corpus.
std::string FootageFile(const std::string& name)
{
    return (fs::path(TG_FOOTAGE_CORPUS) / name).string();
}

// Every file of the footage corpus but those at rates of no standard, in one run.
TEST_F(ImportCommandTest, FootageAsItComesImportsInOneRunAndAConformedFileSaysSo)
{
    std::vector<std::string> args{"import"};
    // The directory gives its entries in no fixed order, so the checks below look for each line
    // anywhere in the output.
    for (const auto& entry : fs::directory_iterator(TG_FOOTAGE_CORPUS)) {
        const std::string name = entry.path().filename().string();
        // The two files left out run at 23.976 and 60 frames per second. Without --standard they
        // are refused, and one refused file would keep the whole run from importing. Names with a
        // leading dot are not footage.
        if (name.front() != '.' && name != "h264_23976.mp4" && name != "h264_60.mp4")
            args.push_back(entry.path().string());
    }
    // One less for the word "import" itself. This must be counted before the library option is
    // appended, or the two extra arguments would count as files.
    const std::size_t files = args.size() - 1;
    // Guards against an empty or half-made corpus, with which the run could succeed and prove
    // little.
    ASSERT_GE(files, 18u);
    args.insert(args.end(), {"--library", m_library});
    const std::size_t before = Clips().size();
    const ProgramRun run = Tgedit(args);
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(before + files, Clips().size());
    // 90 frames at a nominal 30 are three seconds; the semicolon marks drop-frame timecode. The
    // note on conforming ends the line.
    EXPECT_NE(std::string::npos, run.output.find("00:00:03;00  NTSC 29.97 drop-frame (0x2)  2 channels  phone_vfr  "
                                                 "(variable frame rate, conformed to 29.97: 90 frames)\n"))
        << run.output;
    // The line break right after the name shows that a file of constant rate gets no note.
    EXPECT_NE(std::string::npos, run.output.find("00:00:02:00  PAL 25 (0x1)  2 channels  h264_25\n")) << run.output;
}

// The given standard must serve both a variable-rate file and one whose own rate fits no standard.
TEST_F(ImportCommandTest, StandardTakesTheRatesUsersKnow)
{
    // The phone's file lasts 3 s: 3 x 59.94 = 179.8, which rounds to the 180 frames expected
    // below.
    const ProgramRun run = Tgedit({"import", FootageFile("phone_vfr.mp4"), FootageFile("h264_60.mp4"), "--standard",
                                   "59.94", "--library", m_library});
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("NTSC 59.94 drop-frame (0x800)  2 channels  phone_vfr  "
                                                 "(variable frame rate, conformed to 59.94: 180 frames)"))
        << run.output;
    // This file also changes its rate, from 60 to 59.94, but it has a constant rate, so no
    // conforming note follows its name.
    EXPECT_NE(std::string::npos, run.output.find("00:00:02;00  NTSC 59.94 drop-frame (0x800)  2 channels  h264_60\n"))
        << run.output;

    // 60 is the file's rate but not a standard's, so the option itself is refused with status 2,
    // apart from the 1 of a refused file.
    const ProgramRun bad = Tgedit({"import", FootageFile("h264_60.mp4"), "--standard", "60", "--library", m_library});
    EXPECT_EQ(2, bad.status) << bad.output;
    EXPECT_NE(std::string::npos, bad.output.find("--standard takes a video standard (25, 50i, 29.97, 30, 24, 50, "
                                                 "59.94; pal25, ntsc2997df, ntsc30, film24, pal50, ntsc5994df; or "
                                                 "a flag value such as 1 or 0x400), not \"60\""))
        << bad.output;

    const ProgramRun help = Tgedit({"import", "--help"});
    EXPECT_EQ(0, help.status);
    for (const char* name : {"25 (or 50i), 29.97, 30, 24, 50, 59.94",
                             "pal25, ntsc2997df, ntsc30, film24, pal50, ntsc5994df", "variable frame rate"})
        EXPECT_NE(std::string::npos, help.output.find(name)) << name << " in " << help.output;
}

}  // namespace

// The import says what became of each file's start timecode; show and clips --json give it.
TEST_F(ImportCommandTest, TheStartTimecodeIsReportedShownAndListed)
{
    const std::string corpus = TG_FOOTAGE_CORPUS;
    // Three outcomes in one run: a timecode that is used, one that is read but not used, and a
    // file without one. None of them stops the import, so the status is 0.
    const ProgramRun run = Tgedit(
        {"import", corpus + "/tc25.mov", corpus + "/tc_past24.mov", Media("p25_2ch.mov"), "--library", m_library});
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("tc25: start timecode 10:00:00:00 from the timecode track, reel A001"))
        << run.output;
    EXPECT_NE(std::string::npos, run.output.find("tc_past24: start timecode of the timecode track not used: the "
                                                 "timecode 25:00:00:00 lies past 24 hours"))
        << run.output;
    EXPECT_NE(std::string::npos, run.output.find("p25_2ch: no start timecode in the file")) << run.output;

    // The clip is found by its name, which the import took from the file's name without its
    // extension.
    const ProgramRun shown = Tgedit({"show", "tc25", "--library", m_library});
    EXPECT_NE(std::string::npos, shown.output.find("timecode  10:00:00:00 at 25 frames a second")) << shown.output;
    EXPECT_NE(std::string::npos, shown.output.find("reel      A001")) << shown.output;
    const ProgramRun json = Tgedit({"show", "tc25", "--json", "--library", m_library});
    EXPECT_NE(std::string::npos, json.output.find("\"startTimecode\": \"10:00:00:00\"")) << json.output;

    // The listing covers all the clips, so it must hold both tc25's reel and the empty start
    // timecode of a clip that got none.
    const ProgramRun listed = Tgedit({"clips", "--json", "--library", m_library});
    ASSERT_EQ(0, listed.status) << listed.output;
    EXPECT_NE(std::string::npos, listed.output.find("\"reel\": \"A001\"")) << listed.output;
    EXPECT_NE(std::string::npos, listed.output.find("\"timecodeApplied\": true")) << listed.output;
    EXPECT_NE(std::string::npos, listed.output.find("\"startTimecode\": \"\"")) << listed.output;
}
