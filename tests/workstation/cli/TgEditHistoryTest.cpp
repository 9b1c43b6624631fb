// tgedit's commands on the library's own state: which commands may make a library, the
// history of a clip and its restore, the page check, and a library that cannot be written.

#include "workstation/TempFolder.h"
#include "workstation/TgEditChild.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/LibraryRules.h"
#include "workstation/library/ProcessIdentity.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"

#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace workstation;
using namespace workstation::library;

namespace {

// Runs tgedit as a child process against a library file in a temporary folder and checks its exit
// status and printed text. The tests create the library with the clips command, then change it
// behind tgedit's back through the store, plain SQLite or a file flag, and run further commands to
// see how they react. Commands and tests share nothing but the file on disk, so a store opened in
// a test stands for another program using the same library. The output checks look for fragments,
// so changing a message in tgedit can break them.
struct Ran {
    int status;
    std::string output;
};

// Waits for the child to end before reading its output, so it suits commands that finish by
// themselves. The library option goes last, after the command and its own arguments.
Ran Tgedit(const std::vector<std::string>& args, const std::filesystem::path& library)
{
    std::vector<std::string> all = args;
    all.push_back("--library");
    all.push_back(library.string());
    test::TgeditChild child(all);
    const int status = child.Wait();
    return {status, child.Output()};
}

// Setting the flag needs Linux, a file system that supports it and the privilege to use it. A
// false result therefore means that the flag could not be changed here, and the error text is
// discarded.
bool SetImmutable(const std::filesystem::path& path, bool on)
{
    const std::string command = std::string("chattr ") + (on ? "+i '" : "-i '") + path.string() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

// Creates the library as a side effect and returns the first 36 characters of the listing, the
// length of a GUID in text form. The first listed clip must therefore stay the one that the tests
// look for by name and reporter.
std::string NewsClip(const std::filesystem::path& library)
{
    return Tgedit({"clips", "--create"}, library).output.substr(0, 36);
}

}  // namespace

TEST(TgEditHistory, OnlyServingOrCreateMakesALibrary)
{
    TempFolder folder;
    const auto path = folder / "library.db";
    // The clip x exists nowhere, but the missing library has to be reported first, so placeholder
    // arguments are enough.
    const std::vector<std::vector<std::string>> readers = {{"clips"}, {"show", "x"}, {"history", "x"},
                                                           {"check"}, {"lock", "x"}, {"restore", "x", "1"}};
    for (const auto& args : readers) {
        const Ran ran = Tgedit(args, path);
        EXPECT_EQ(1, ran.status) << args[0] << ": " << ran.output;
        EXPECT_NE(std::string::npos, ran.output.find("there is no media library")) << ran.output;
        EXPECT_NE(std::string::npos, ran.output.find("--create")) << ran.output;
        // Checked after each command, because a file left by one of them would change what the
        // next one meets.
        EXPECT_FALSE(std::filesystem::exists(path)) << args[0] << " made a library";
    }
    const Ran created = Tgedit({"clips", "--create"}, path);
    EXPECT_EQ(0, created.status) << created.output;
    EXPECT_NE(std::string::npos, created.output.find("城市防汛演练")) << created.output;
}

TEST(TgEditHistory, HistoryListsTheSavesAndRestoreBringsARevisionBack)
{
    TempFolder folder;
    const auto path = folder / "library.db";
    const std::string clip = NewsClip(path);
    std::u16string original;
    {
        // The block ends the store's life, and its lock with it, before tgedit runs. The restore
        // to revision 0 below would be refused if the lock were still held.
        SqliteLibraryStore library(path);
        // Kept as the raw stored text, so that the restore can be compared exactly and not just by
        // its parsed fields.
        original = *library.ReadAttribute(clip, kBasicInfoAttributeKey);
        ASSERT_TRUE(library.AcquireLock(clip));
        // The two saves are separate on purpose: the first makes revision 1 with unreadable
        // information, the second makes revision 2 with an empty log and leaves that information
        // as it is.
        ASSERT_TRUE(library.SaveAttributes(clip, {{kBasicInfoAttributeKey, u"not a TongGao document"}}));
        ASSERT_TRUE(library.SaveAttributes(clip, {{kLogAttributeKey, u""}}));
    }
    const Ran history = Tgedit({"history", clip}, path);
    ASSERT_EQ(0, history.status) << history.output;
    EXPECT_NE(std::string::npos, history.output.find("revision 2  ")) << history.output;
    // Who saved each revision: this workstation and its user.
    const std::string saver =
        "  saved by " + ProcessIdentity::Current().hostName + "/" + CurrentUserName() + "  changed ";
    EXPECT_NE(std::string::npos, history.output.find(saver)) << history.output;
    EXPECT_NE(std::string::npos, history.output.find("changed log\n")) << history.output;
    EXPECT_NE(std::string::npos, history.output.find("changed TongGao information\n")) << history.output;
    // Two saves give three restorable states: 0 before both, 1 after the information changed, 2
    // after the log was emptied.
    EXPECT_NE(std::string::npos, history.output.find("restorable: revision 0 to 2")) << history.output;

    // Revision 5 lies above the newest one, 2, so the command must fail and name the range it
    // accepts.
    const Ran tooOld = Tgedit({"restore", clip, "5"}, path);
    EXPECT_EQ(1, tooOld.status);
    EXPECT_NE(std::string::npos, tooOld.output.find("restorable are revisions 0 to 2")) << tooOld.output;

    // The clip is given by name here, not by GUID. A restore adds to the history instead of
    // cutting it back: the content of revision 0 becomes revision 3, and 1 and 2 stay readable.
    const Ran restored = Tgedit({"restore", "城市防汛演练", "0"}, path);
    ASSERT_EQ(0, restored.status) << restored.output;
    EXPECT_NE(std::string::npos, restored.output.find("to revision 0 as revision 3")) << restored.output;
    const Ran shown = Tgedit({"show", clip, "--json"}, path);
    const auto json = nlohmann::json::parse(shown.output);
    EXPECT_EQ("张强", json["tongGao"]["strReporter"]);
    // Revision 2 had emptied the log, so four entries show that the restore brought back the log
    // together with the information.
    EXPECT_EQ(4u, json["log"].size());
    SqliteLibraryStore library(path);
    EXPECT_EQ(original, *library.ReadAttribute(clip, kBasicInfoAttributeKey));
    // The unreadable text that the restore replaced can itself be brought back.
    EXPECT_EQ(u"not a TongGao document", library.AttributesAt(clip, 2)->at(kBasicInfoAttributeKey));

    // Revision 1 is within the restorable range, so the lock held by this process is what makes
    // the child refuse.
    ASSERT_TRUE(library.AcquireLock(clip));
    const Ran refused = Tgedit({"restore", clip, "1"}, path);
    EXPECT_EQ(1, refused.status);
    EXPECT_NE(std::string::npos, refused.output.find("being edited")) << refused.output;
}

TEST(TgEditHistory, CheckReadsEveryPage)
{
    TempFolder folder;
    const auto path = folder / "library.db";
    NewsClip(path);
    const Ran check = Tgedit({"check"}, path);
    EXPECT_EQ(0, check.status) << check.output;
    EXPECT_NE(std::string::npos, check.output.find(": ok")) << check.output;
}

// An index that lacks one of its table's rows, made as a damaged file would have it: a partial
// index that leaves the clip out, then declared as a whole one. SQLite's quick check passes it.
void DropClipFromAnIndex(const std::filesystem::path& path, const std::string& clip)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
    // The partial index is built without the clip's row. Rewriting its stored SQL then removes the
    // WHERE clause while the index content stays as built, so the schema promises a row that the
    // index lacks.
    const std::string make = "CREATE INDEX clip_name_probe ON clip(name) WHERE guid <> '" + clip +
                             "';"
                             "PRAGMA writable_schema = ON;"
                             "UPDATE sqlite_schema SET sql = 'CREATE INDEX clip_name_probe ON clip(name)'"
                             " WHERE name = 'clip_name_probe';"
                             "PRAGMA writable_schema = OFF;";
    // EXPECT lets the function go on to close the connection when the statements fail.
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, make.c_str(), nullptr, nullptr, nullptr)) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST(TgEditHistory, CheckFindsAClipMissingFromAnIndex)
{
    TempFolder folder;
    const auto path = folder / "library.db";
    const std::string clip = NewsClip(path);
    DropClipFromAnIndex(path, clip);
    const Ran check = Tgedit({"check"}, path);
    EXPECT_NE(0, check.status) << check.output;
    EXPECT_NE(std::string::npos, check.output.find("missing from index clip_name_probe")) << check.output;
}

TEST(TgEditHistory, AReadOnlyLibraryIsListedAndShownButNotChanged)
{
    TempFolder folder;
    const auto path = folder / "library.db";
    const std::string clip = NewsClip(path);
    if (!SetImmutable(path, true))
        GTEST_SKIP() << "cannot make the file immutable here";
    // Declared after the folder, so it is destroyed first, also when an assertion or exception
    // leaves the test early. An immutable file cannot be deleted, so the flag must be gone before
    // the folder is cleaned up.
    struct Restore {
        std::filesystem::path path;
        ~Restore() { SetImmutable(path, false); }
    } restore{path};

    const Ran clips = Tgedit({"clips"}, path);
    EXPECT_EQ(0, clips.status) << clips.output;
    EXPECT_NE(std::string::npos, clips.output.find("城市防汛演练")) << clips.output;
    EXPECT_NE(std::string::npos, clips.output.find("cannot be written; reading it only")) << clips.output;
    const Ran shown = Tgedit({"show", clip}, path);
    EXPECT_EQ(0, shown.status) << shown.output;
    EXPECT_NE(std::string::npos, shown.output.find("张强")) << shown.output;
    // The arguments are complete, so that the failure comes from opening the library for writing
    // and not from the command line.
    const Ran added = Tgedit({"add-clip", "--name", "x", "--length", "10"}, path);
    EXPECT_EQ(1, added.status) << added.output;
    EXPECT_NE(std::string::npos, added.output.find("cannot be opened for writing")) << added.output;
}
