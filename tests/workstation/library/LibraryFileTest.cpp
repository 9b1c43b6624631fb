// The library file under a running program: deleted, replaced, read-only.

#include <gtest/gtest.h>

#include <cstdlib>

#include "workstation/TempFolder.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"

using namespace workstation;
using namespace workstation::library;

namespace {

// Both reserved attribute keys in one list, so a single SaveAttributes call has two values to
// write.
const std::vector<ClipAttribute> kPair = {{kBasicInfoAttributeKey, u"info"}, {kLogAttributeKey, u"log"}};

// Sets or clears the immutable flag by running chattr in a shell. It answers true only when the
// command ends with status 0, so a missing tool, too few rights or a file system without the flag
// all come back as false, and the callers skip their test on that. The single quotes keep a path
// with spaces in one piece.
bool SetImmutable(const std::filesystem::path& path, bool on)
{
    const std::string command = std::string("chattr ") + (on ? "+i " : "-i ") + "'" + path.string() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

}  // namespace

// Each case opens a library, takes a lock, then pulls the file away from under the open
// connection. The connection could go on writing to a file that no longer has a name, so the save
// has to compare the file at the path with the one it opened.
TEST(LibraryFile, ASaveIntoADeletedOrReplacedFileIsRefusedAndWritesNothing)
{
    struct Case {
        const char* what;
        void (*change)(const std::filesystem::path& path, const std::filesystem::path& other);
    };
    const Case cases[] = {
        {"deleted",
         [](const std::filesystem::path& path, const std::filesystem::path&) { std::filesystem::remove(path); }},
        {"replaced", [](const std::filesystem::path& path,
                        const std::filesystem::path& other) { std::filesystem::rename(other, path); }},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const auto path = folder / "lib.db";
        const auto other = folder / "other.db";
        {
            // The inner scope closes this store before the change, so other.db is complete by
            // itself when it is moved over path.
            SqliteLibraryStore seeded(other, PlaceholderDemoClips);
        }
        SqliteLibraryStore library(path, PlaceholderDemoClips);
        const auto clip = library.ListClips().front().guid;
        // The lock is taken while the file is still in place. Without it the save could be turned
        // down for want of a lock, and the test would say nothing about the file.
        ASSERT_TRUE(library.AcquireLock(clip));
        c.change(path, other);

        const auto saved = library.SaveAttributes(clip, kPair);
        EXPECT_EQ(Outcome::failed, saved.outcome) << c.what;
        EXPECT_NE(std::string::npos, saved.message.find("was deleted or replaced since tgedit opened it"))
            << saved.message;
        EXPECT_NE(std::string::npos, saved.message.find("nothing was written")) << saved.message;
        EXPECT_EQ(Outcome::failed, library.AcquireLock(clip).outcome) << c.what;
        // AddClip hands back a clip and not an outcome, so here the same condition arrives as an
        // exception.
        EXPECT_THROW(library.AddClip({{"", "new", 1, 1, 0, 1, 0, 0}, {}}), LibraryError) << c.what;
        // After the deleted case there is normally nothing to open. After the replaced case path
        // holds the other library, where the clip must be either absent or still at revision 0; a
        // 1 would mean the save had landed in the wrong file.
        if (std::filesystem::exists(path)) {
            SqliteLibraryStore now(path);
            EXPECT_EQ(0, now.GetClip(clip) ? now.GetClip(clip)->revision : 0) << c.what;
        }
    }
}

// The same file, its pages written behind the library's back: a copy of another library over
// it, or emptied. No save may answer success into what the connection no longer matches.
TEST(LibraryFile, ASaveIntoAFileOverwrittenInPlaceIsRefused)
{
    struct Case {
        const char* what;
        void (*change)(const std::filesystem::path& path, const std::filesystem::path& other);
    };
    const Case cases[] = {
        {"another library copied over it",
         [](const std::filesystem::path& path, const std::filesystem::path& other) {
             // Copying into the existing path changes the bytes of the very file the connection
             // holds open, whereas the rename in the test above puts a different file there. A
             // check of the file's identity alone would not notice this.
             std::filesystem::copy_file(other, path, std::filesystem::copy_options::overwrite_existing);
         }},
        {"emptied", [](const std::filesystem::path& path,
                       const std::filesystem::path&) { std::filesystem::resize_file(path, 0); }},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const auto path = folder / "lib.db";
        const auto other = folder / "other.db";
        {
            SqliteLibraryStore seeded(other, PlaceholderDemoClips);
        }
        SqliteLibraryStore library(path, PlaceholderDemoClips);
        const auto clip = library.ListClips().front().guid;
        ASSERT_TRUE(library.AcquireLock(clip));
        // This save must work first: it shows that lock, clip and pair are good, so the failure
        // further down can only come from the change to the file.
        ASSERT_TRUE(library.SaveAttributes(clip, kPair)) << c.what;
        c.change(path, other);

        const auto saved = library.SaveAttributes(clip, kPair);
        EXPECT_EQ(Outcome::failed, saved.outcome) << c.what;
        EXPECT_NE(std::string::npos, saved.message.find("was overwritten in place since tgedit opened it"))
            << saved.message;
        EXPECT_NE(std::string::npos, saved.message.find("nothing was written")) << saved.message;
        EXPECT_THROW(library.AddClip({{"", "new", 1, 1, 0, 1, 0, 0}, {}}), LibraryError) << c.what;
    }
}

// Checkpoints write the file too, from this process and from others: none is taken for an
// overwrite, however many saves and checkpoints come in between.
TEST(LibraryFile, CheckpointsAreNoOverwrite)
{
    TempFolder folder;
    const auto path = folder / "lib.db";
    SqliteLibraryStore library(path, PlaceholderDemoClips);
    SqliteLibraryStore second(path);
    const auto clips = library.ListClips();
    ASSERT_GE(clips.size(), 2u);
    // Each connection locks a clip of its own, so the two can save in turn without one refusing
    // the other.
    ASSERT_TRUE(library.AcquireLock(clips[0].guid));
    ASSERT_TRUE(second.AcquireLock(clips[1].guid));
    // Large on purpose: 800 saves of 20000 code units make 16 million, enough to have the
    // write-ahead log copied back into the library file while the loop runs.
    const std::vector<ClipAttribute> big = {{kBasicInfoAttributeKey, std::u16string(20000, u'x')},
                                            {kLogAttributeKey, u"log"}};
    const auto modified = [&] { return std::filesystem::last_write_time(path); };
    const auto start = modified();
    for (int i = 0; i < 400; ++i) {
        ASSERT_TRUE(library.SaveAttributes(clips[0].guid, big)) << i;
        ASSERT_TRUE(second.SaveAttributes(clips[1].guid, big)) << i;
    }
    // Saves go to the write-ahead log first and reach the library file at a checkpoint. An
    // unchanged time would mean that no checkpoint happened and that the loop proved nothing.
    EXPECT_NE(start, modified()) << "no checkpoint wrote the file";
}

TEST(LibraryFile, AMissingFileIsCreatedOnlyWhenAsked)
{
    TempFolder folder;
    LibraryOptions existing;
    existing.createIfMissing = false;
    try {
        SqliteLibraryStore library(folder / "lib.db", PlaceholderDemoClips, existing);
        ADD_FAILURE() << "a library was created";
    } catch (const LibraryError& error) {
        EXPECT_EQ(LibraryError::Kind::invalidLocation, error.GetKind());
        EXPECT_NE(std::string::npos, std::string(error.what()).find("there is no media library")) << error.what();
    }
    // An open that threw but left an empty file behind would be caught here.
    EXPECT_FALSE(std::filesystem::exists(folder / "lib.db"));
}

TEST(LibraryFile, AReadOnlyLibraryOpensForReadingWhenReadingIsAllThatIsAsked)
{
    TempFolder folder;
    const auto path = folder / "lib.db";
    std::string clip;
    {
        SqliteLibraryStore library(path, PlaceholderDemoClips);
        // The GUID is noted while the library can still be opened normally. Closing it at the end
        // of the scope also leaves its content in the one file that is then made immutable.
        clip = library.ListClips().front().guid;
    }
    // Root may write any file whatever its mode; an immutable one nobody may.
    if (!SetImmutable(path, true))
        GTEST_SKIP() << "cannot make the file immutable here";
    // Clears the flag on every way out of the test, a failed assertion included. It is declared
    // after folder and so destroyed before it, which matters because an immutable file cannot be
    // deleted.
    struct Restore {
        std::filesystem::path path;
        ~Restore() { SetImmutable(path, false); }
    } restore{path};

    // Default options ask for a writable library, so the open fails outright and does not quietly
    // fall back to reading.
    EXPECT_THROW(SqliteLibraryStore{path}, LibraryError);
    LibraryOptions reading;
    reading.allowReadOnly = true;
    SqliteLibraryStore library(path, {}, reading);
    EXPECT_TRUE(library.IsReadOnly());
    EXPECT_EQ(PlaceholderDemoClips().size(), library.ListClips().size());
    EXPECT_TRUE(library.ReadAttributes(clip));
    const auto lock = library.AcquireLock(clip);
    // A lock has to be written into the library. The answer is failed and not refused, because no
    // other holder is in the way.
    EXPECT_EQ(Outcome::failed, lock.outcome);
    EXPECT_NE(std::string::npos, lock.message.find("read-only")) << lock.message;
}

TEST(LibraryFile, AnUnchangeableJournalFileRefusesSavesWithAClearReason)
{
    for (const char* suffix : {"-shm", "-wal"}) {
        TempFolder folder;
        const auto path = folder / "lib.db";
        SqliteLibraryStore library(path, PlaceholderDemoClips);
        const auto clip = library.ListClips().front().guid;
        ASSERT_TRUE(library.AcquireLock(clip));
        // Brings the clip to revision 1 and gets the journal files written before one of them is
        // made immutable.
        ASSERT_TRUE(library.SaveAttributes(clip, kPair));
        const std::filesystem::path journal = path.string() + suffix;
        if (!SetImmutable(journal, true))
            GTEST_SKIP() << "cannot make the file immutable here";
        struct Restore {
            std::filesystem::path path;
            ~Restore() { SetImmutable(path, false); }
        } restore{journal};

        // Enough to outgrow the first block of the shared-memory index, which
        // an immutable file cannot give: without the check this process dies.
        const std::u16string big(128 * 1024, u'通');
        // The last character runs from '0' to '9' and starts over, so save 13 ends in '3' and no
        // two saves in a row stage the same value.
        for (int i = 0; i < 100; ++i) {
            const auto saved =
                library.SaveAttributes(clip, {{kLogAttributeKey, big + static_cast<char16_t>(u'0' + i % 10)}});
            ASSERT_EQ(Outcome::failed, saved.outcome) << suffix << " save " << i;
            EXPECT_NE(std::string::npos, saved.message.find("is marked immutable or append-only")) << saved.message;
        }
        // Reading touches the shared memory too: a clear error, not a crash.
        EXPECT_THROW(library.ListClips(), LibraryError) << suffix;
        EXPECT_EQ(Outcome::failed, library.AcquireLock(clip).outcome) << suffix;
        SetImmutable(journal, false);
        // No new AcquireLock comes before this save: the lock from before the fault still counts.
        EXPECT_TRUE(library.SaveAttributes(clip, {{kLogAttributeKey, big}})) << suffix;
        // One save before the fault and one after it make 2; the hundred failed ones in between
        // must not have raised the revision.
        EXPECT_EQ(2, library.GetClip(clip)->revision) << suffix;
    }
}
