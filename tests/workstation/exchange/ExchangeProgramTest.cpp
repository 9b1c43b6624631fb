// tgedit export and import on a real library file: what a dry run shows and does not save,
// entries added after the stored ones, refusals that leave the clip as it was.

#include "workstation/TempFolder.h"
#include "workstation/TgEditChild.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <regex>

namespace {

// What one finished tgedit run left behind. The status starts at -1 so that a value nobody filled
// in cannot pass for a successful exit.
struct Outcome {
    int status = -1;
    std::string output;
};

class ExchangeProgramTest : public testing::Test {
protected:
    // gtest builds a new fixture for each test, so each one starts with its own library holding
    // one clip with an empty log. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        const Outcome added =
            Run({"add-clip", "--create", "--name", "港口采访", "--length", "2000", "--standard", "ntsc2997df"});
        ASSERT_EQ(added.status, 0) << added.output;
        // The clip's id is taken as the first 36 characters printed, the length of a UUID in text
        // form. Anything printed ahead of it would break each later command on the clip.
        m_clip = added.output.substr(0, 36);
    }

    // Appends the library path to a copy of the arguments, so all commands in a test share one
    // database. It blocks until the child ends, so a command that keeps running must be started
    // directly, as the lock test does.
    Outcome Run(std::vector<std::string> args)
    {
        args.insert(args.end(), {"--library", (m_folder / "library.db").string()});
        test::TgeditChild tgedit(args);
        Outcome outcome;
        outcome.status = tgedit.Wait();
        outcome.output = tgedit.Output();
        return outcome;
    }

    // Reads the log through a new process, so it shows what was stored in the library and not what
    // an import claimed. It uses EXPECT because gtest's ASSERT needs a function returning void.
    nlohmann::json Log()
    {
        const Outcome shown = Run({"show", m_clip, "--json"});
        EXPECT_EQ(shown.status, 0) << shown.output;
        return nlohmann::json::parse(shown.output)["log"];
    }

    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = (m_folder / name).string();
        // Binary mode keeps line ends and stray bytes exactly as given. The temporary stream
        // closes at the end of this statement, so the file is complete before a child opens it.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    TempFolder m_folder;
    std::string m_clip;
};

TEST_F(ExchangeProgramTest, DryRunShowsTheEntriesAndSavesNothingThenImportAddsThem)
{
    // The second row has no out point, only a length of 10 frames, and its in point is a label
    // that drop-frame counting skips.
    const std::string markers = Write("markers.tsv",
                                      "Name\tDescription\tIn\tOut\tDuration\n"
                                      "码头\t全景\t00:00:01;00\t00:00:02;00\t\n"
                                      "跳过\t\t00:01:00;00\t\t00:00:00;10\n");
    const Outcome dry = Run({"import", m_clip, markers, "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.output;
    EXPECT_NE(dry.output.find("would add 2 entries"), std::string::npos) << dry.output;
    EXPECT_NE(dry.output.find("00:01:00;00 does not exist in drop-frame timecode"), std::string::npos) << dry.output;
    EXPECT_NE(dry.output.find("nothing saved"), std::string::npos);
    EXPECT_TRUE(Log().empty());

    const Outcome imported = Run({"import", m_clip, markers});
    EXPECT_EQ(imported.status, 0) << imported.output;
    EXPECT_NE(imported.output.find("added 2 entries"), std::string::npos) << imported.output;
    const nlohmann::json log = Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0]["inText"], "00:00:01;00");
    EXPECT_EQ(log[0]["soundBite"], "码头");
    EXPECT_EQ(log[0]["logNote"], "全景");
    EXPECT_EQ(log[1]["inText"], "00:01:00;02");
    // The skipped label moves to 00:01:00;02, which is frame 1800, and the 10 frames of duration
    // give 1810.
    EXPECT_EQ(log[1]["out"], 1810);

    // A second import goes after the stored entries; the export gives all of them back.
    const Outcome again = Run({"import-log", m_clip, markers});
    EXPECT_EQ(again.status, 0) << again.output;
    // Equal rows are not merged: the same two again make four.
    EXPECT_EQ(Log().size(), 4u);
    const std::string csv = (m_folder / "out.csv").string();
    const Outcome exported = Run({"export", m_clip, "--format", "csv", "--output", csv, "--bom"});
    EXPECT_EQ(exported.status, 0) << exported.output;
    std::ifstream file(csv, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    // The last column is worked out on export, since this row came in without a duration: frames
    // 30 to 60 are one second.
    EXPECT_NE(text.find("码头,全景,00:00:01;00,00:00:02;00,00:00:01;00\r\n"), std::string::npos) << text;
}

TEST_F(ExchangeProgramTest, RefusalsNameTheReasonAndLeaveTheLogAlone)
{
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string broken = Write("broken.srt", "1\n00:00:01,000 --> 00:00:02,000\n好\n\n2\n00:00:0");
    const std::string latin1 = Write("latin1.edl", "TITLE: caf\xE9\n");
    const std::string unknown = Write("markers.xyz", "x");
    const std::vector<Case> cases = {
        {{"import", m_clip, broken}, "line 6: \"00:00:0\" is not a timing line"},
        {{"import", m_clip, latin1}, "line 1 is not UTF-8 text; nothing added"},
        {{"import", m_clip, unknown}, "the file name does not tell its format"},
        {{"import", m_clip, unknown, "--format", "newsml"}, "no shot-log format \"newsml\""},
        {{"import", m_clip, (m_folder / "missing.edl").string()}, "no such file"},
        {{"import", "no such clip", broken}, "no clip \"no such clip\""},
        {{"export", m_clip, "--format", "mp4"}, "no format \"mp4\"; the formats are edl,"},
        {{"export", m_clip}, "export needs --format"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Run(c.args);
        EXPECT_NE(outcome.status, 0) << c.args[2];
        EXPECT_NE(outcome.output.find(c.message), std::string::npos) << outcome.output;
    }
    EXPECT_TRUE(Log().empty());
}

TEST_F(ExchangeProgramTest, ImportIsRefusedWhileAnotherEditorHoldsTheClip)
{
    test::TgeditChild holder({"lock", m_clip, "--library", (m_folder / "library.db").string()});
    // Waiting for this message makes sure the clip is held before the import starts; otherwise the
    // import could get there first.
    ASSERT_FALSE(holder.WaitFor(std::regex("holding the right to update")).empty()) << holder.Output();
    const std::string markers = Write("m.csv", "Name,Description,In,Out\na,b,00:00:01;00,00:00:02;00\n");
    const Outcome refused = Run({"import", m_clip, markers});
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_NE(refused.output.find("nothing added to \"港口采访\""), std::string::npos) << refused.output;
    holder.Signal(SIGTERM);
    EXPECT_EQ(holder.Wait(), 0);
    EXPECT_TRUE(Log().empty());
}

}  // namespace
