// tgedit copy-library between a library file and a PostgreSQL library: the copy lists, shows
// and finds what the source does, a target with clips is refused unless --replace is given,
// and a source that cannot be opened makes no target.

#include "workstation/PgTestServer.h"
#include "workstation/TempFolder.h"
#include "workstation/TgEditChild.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace workstation;
using namespace workstation::library;

namespace {

// Runs tgedit as a child process to its end for each command and judges it by exit status and
// printed text. The first test fills a library file, copies it to a server and from there to a
// second file, then compares what the same commands print on all three. The second gives arguments
// that must fail and checks that the target path stays absent.
struct Ran {
    int status;
    std::string output;
};

// Wait has to come before Output, because it is what reads the pipe until the child closes it.
Ran Tgedit(const std::vector<std::string>& args)
{
    test::TgeditChild child(args);
    const int status = child.Wait();
    return {status, child.Output()};
}

bool Says(const Ran& ran, const std::string& text)
{
    return ran.output.find(text) != std::string::npos;
}

}  // namespace

TEST(TgEditCopyLibrary, AFileAndAServerLibraryCopyEachWayAndTheCopyReadsAlike)
{
    TG_REQUIRE_POSTGRES();
    TempFolder folder;
    const std::string file = (folder / "library.db").string();
    const std::string server = PgTestServer::Shared().NewDatabase();
    const std::string back = (folder / "back.db").string();
    // The guid is cut from the first 36 characters printed, so anything printed ahead of it, on
    // stderr too, would spoil it.
    const std::string guid = Tgedit({"clips", "--create", "--library", file}).output.substr(0, 36);
    {
        // The block closes this process's store before tgedit opens the file. The emoji in the
        // name and the rare character in the value each need a surrogate pair in UTF-16, which the
        // copies have to preserve.
        SqliteLibraryStore library(file);
        ASSERT_TRUE(library.AcquireLock(guid));
        ASSERT_TRUE(library.SaveAttributes(guid, {{"note 😀", u"记者 𠀀 note"}}));
    }

    const Ran copied = Tgedit({"copy-library", file, server});
    ASSERT_EQ(0, copied.status) << copied.output;
    EXPECT_TRUE(Says(copied, "copying clip: ")) << copied.output;
    EXPECT_TRUE(Says(copied, "the copy read back equals the source")) << copied.output;
    EXPECT_TRUE(Says(copied, "clip_attribute_history: 1 rows, sha256 ")) << copied.output;
    EXPECT_TRUE(Says(copied, "indexed the logged text of")) << copied.output;
    // Copied from the server and not from the first file, so the second file's content has passed
    // through both kinds of store.
    ASSERT_EQ(0, Tgedit({"copy-library", server, back}).status);

    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"clips"}, {"history", guid}, {"show", guid, "--json"}, {"search", "防汛"}}) {
        SCOPED_TRACE(command[0]);
        // Appends the library to a copy of the command, so one command serves all three:
        // "history", guid becomes "history", guid, "--library", file.
        auto at = [&](const std::string& library) {
            auto args = command;
            args.insert(args.end(), {"--library", library});
            return Tgedit(args);
        };
        const Ran source = at(file);
        EXPECT_EQ(0, source.status) << source.output;
        EXPECT_EQ(source.output, at(server).output);
        EXPECT_EQ(source.output, at(back).output);
    }

    // The server still holds the clips of the first copy, which makes it a target that must be
    // refused.
    const Ran refused = Tgedit({"copy-library", file, server});
    EXPECT_EQ(1, refused.status);
    EXPECT_TRUE(Says(refused, "holds 5 clips; nothing was written (--replace")) << refused.output;
    const Ran replaced = Tgedit({"copy-library", file, server, "--replace"});
    EXPECT_EQ(0, replaced.status) << replaced.output;
}

TEST(TgEditCopyLibrary, ASourceThatCannotBeOpenedMakesNoTarget)
{
    TempFolder folder;
    const std::string target = (folder / "copy.db").string();
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"copy-library", (folder / "missing.db").string(), target}, "cannot open the library to copy from"},
        {{"copy-library", target}, "copy-library takes the library to copy and the library to copy it to"},
    };
    for (const auto& test : cases) {
        const Ran ran = Tgedit(test.args);
        EXPECT_NE(0, ran.status);
        EXPECT_TRUE(Says(ran, test.says)) << ran.output;
        // Both cases share the target path and it is checked after each, so a file made by either
        // one is noticed.
        EXPECT_FALSE(std::filesystem::exists(target));
    }
}
