// tgedit import as a user runs it: a child process on a library file of its own.

#include "workstation/TgEditChild.h"
#include "workstation/TempFolder.h"
#include "workstation/library/MediaLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace workstation;

namespace {

// Runs tgedit as a child process on a library file in a temporary folder, then checks the exit
// status, the printed text and the clips the library holds afterwards. SetUp makes the library
// with clips --create before a test body runs, and the tests pass its path with --library. Clips()
// opens the library anew at each call, so it sees what a finished child has stored.
std::string Media(const std::string& name) { return (fs::path(TG_TEST_MEDIA) / name).string(); }

struct ProgramRun {
    int status;
    std::string output;
};

ProgramRun Tgedit(const std::vector<std::string>& args)
{
    test::TgeditChild child(args);
    // The child has ended before its output is read, so the text is complete.
    const int status = child.Wait();
    return {status, child.Output()};
}

class ImportCommandTest : public testing::Test {
protected:
    // Only serving or --create makes a library.
    void SetUp() override { ASSERT_EQ(0, Tgedit({"clips", "--create", "--library", m_library}).status); }

    std::vector<ClipInfo> Clips() const { return MediaLibrary(m_library).ListClips(); }

    // Must stay above m_library: members are built in the order they are declared, and the library
    // path is taken from the folder.
    TempFolder m_folder;
    std::string m_library = (m_folder / "library.db").string();
};

TEST_F(ImportCommandTest, OneBadFileAddsNothing)
{
    ASSERT_EQ(0, Tgedit({"clips", "--library", m_library}).status);
    // The count is compared with this one and not with zero, so clips a new library already holds
    // do not matter.
    const auto before = Clips().size();
    // The good file comes first and two bad ones follow. Both refusals must be printed, so the
    // check goes on past the first bad file, and the good one must not have been added by then.
    const ProgramRun run = Tgedit({"import", Media("p25_2ch.mov"), Media("notes.txt"), Media("r48.mov"),
                            "--library", m_library});
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.output.find("notes.txt: it is not a media file")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("r48.mov: its picture runs at 48")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("nothing was imported")) << run.output;
    EXPECT_EQ(before, Clips().size());
}

TEST_F(ImportCommandTest, ClipsKeepTheirFilesAndGetTheirJobs)
{
    // 1859 frames at 30000/1001 last 62.029 s, or 1488.7 frames of 24: the nearest whole number is
    // 1489, shown as 00:01:02:01. The other file lasts 2.002 s, or 48.05 frames, which gives 48.
    const ProgramRun run = Tgedit({"import", Media("df2997_8ch.mov"), Media("r23976.mov"), "--standard",
                            "film24", "--library", m_library});
    ASSERT_EQ(0, run.status) << run.output;
    // A given standard holds for every file; each counts its duration in frames of 24.
    EXPECT_NE(std::string::npos, run.output.find("00:01:02:01  Film 24 (0x200)  8 channels  df2997_8ch"))
        << run.output;
    EXPECT_NE(std::string::npos, run.output.find("00:00:02:00  Film 24 (0x200)  2 channels  r23976"))
        << run.output;
    const auto clips = Clips();
    std::vector<std::string> files;
    // Clips without a media file did not come from this import. The rest must match in order as
    // well as in path.
    for (const ClipInfo& clip : clips)
        if (!clip.mediaFile.empty())
            files.push_back(clip.mediaFile);
    EXPECT_EQ((std::vector<std::string>{fs::weakly_canonical(Media("df2997_8ch.mov")).string(),
                                        fs::weakly_canonical(Media("r23976.mov")).string()}),
              files);

    const ProgramRun jobs = Tgedit({"jobs", "--library", m_library});
    ASSERT_EQ(0, jobs.status) << jobs.output;
    for (const char* kind : {"proxy  queued  df2997_8ch", "thumbnails  queued  df2997_8ch",
                             "peaks  queued  r23976"})
        EXPECT_NE(std::string::npos, jobs.output.find(kind)) << kind << " in " << jobs.output;
}

}  // namespace

namespace {

// The arguments leave out --library, which the loop appends.
struct ImportForm {
    std::vector<std::string> args;
    const char* says;
};

// "import" also adds an editor's marker file to a clip's log: a clip and a file.
TEST_F(ImportCommandTest, ImportTellsMediaFilesFromAClipAndItsMarkerFile)
{
    // With two arguments, a first one that names no file is taken as a clip, so the clip is what
    // is missed; if it is a file, both are media files. import-media reads the same pair as files.
    const ImportForm forms[] = {
        {{"import", "no such clip", Media("notes.txt")}, "no clip \"no such clip\""},
        {{"import", Media("missing.mov")}, "missing.mov: there is no such file"},
        {{"import", Media("notes.txt"), Media("missing.mov")}, "notes.txt: it is not a media file"},
        {{"import-media", "no such clip", Media("notes.txt")}, "no such clip: there is no such file"},
    };
    for (const ImportForm& form : forms) {
        std::vector<std::string> args = form.args;
        args.insert(args.end(), {"--library", m_library});
        const ProgramRun run = Tgedit(args);
        EXPECT_EQ(1, run.status);
        EXPECT_NE(std::string::npos, run.output.find(form.says)) << form.says << " in " << run.output;
    }
}

}  // namespace
