/*
 * Checks what a library store promises its callers: values come back unchanged, a save is all or
 * nothing, bad input is turned down and concurrent first opens agree. Tests written with TEST_P
 * run once on SQLite and once on PostgreSQL through the fixture's Open(), while those about files,
 * damage and creation use SqliteLibraryStore directly. Clips normally come from NewClip or the
 * demo seed and are saved under a lock, as SaveLocked does in one go. Results are often read
 * through a second open of the same library, so that they come from the store and not from the
 * memory of the object that wrote them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "workstation/TempFolder.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/LibraryStoreFixture.h"
#include "workstation/library/sqlite/Sqlite.h"
#include "workstation/library/sqlite/SqliteLibrarySchema.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"

using namespace workstation;
using namespace workstation::library;

namespace {

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The stream is a temporary and is closed at the end of the statement, so the bytes are in the
// file before the caller opens it.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Builds a clip that AddClip accepts. The GUID is not set here, so callers take it from what
// AddClip returns.
ClipRecord NewClip(const std::string& name, std::uint32_t standard = kStandardPal25)
{
    ClipRecord clip;
    clip.info.name = name;
    clip.info.lengthFrames = 250;
    clip.info.videoStandard = standard;
    clip.info.audioChannels = 2;
    clip.info.mediaClasses = kClipClassVideo;
    return clip;
}

// Runs lock, save and release in the order an editor would. A lock that is not granted is recorded
// as a test failure but does not stop the save, whose result goes back to the caller to check.
// Tests that need the lock to outlive the save call the store themselves.
SaveResult SaveLocked(LibraryStore& library, const std::string& guid, const std::vector<ClipAttribute>& staged)
{
    EXPECT_TRUE(library.AcquireLock(guid));
    auto result = library.SaveAttributes(guid, staged);
    library.ReleaseLock(guid);
    return result;
}

}  // namespace

TEST(SqliteLibraryStore, FirstOpenCreatesTheDemoClipsAndLaterOpensKeepTheLibrary)
{
    TempFolder folder;
    const auto path = folder / "library.db";
    // Counts the calls of the seed across both opens; it must stay at 1, since a second call would
    // mean an existing library was seeded again.
    int seedCalls = 0;
    const DemoSeed seed = [&] {
        ++seedCalls;
        return PlaceholderDemoClips();
    };
    std::string added;
    {
        SqliteLibraryStore library(path, seed);
        EXPECT_TRUE(library.WasCreated());
        const auto clips = library.ListClips();
        ASSERT_EQ(PlaceholderDemoClips().size(), clips.size());
        std::set<std::uint32_t> standards, channels;
        for (const auto& clip : clips) {
            standards.insert(clip.videoStandard);
            channels.insert(clip.audioChannels);
            // 32 hexadecimal digits and 4 hyphens make 36, so the GUID carries no braces.
            EXPECT_EQ(36u, clip.guid.size());
            // Holds for the seeded clips that already carry attributes too: revisions count saves,
            // and seeding is not one.
            EXPECT_EQ(0, clip.revision);
        }
        EXPECT_EQ((std::set<std::uint32_t>{kStandardPal25, kStandardNtsc2997Drop, kStandard50, kStandard24}),
                  standards);
        EXPECT_EQ((std::set<std::uint32_t>{0, 2, 8, 12}), channels);
        const auto news = library.ReadAttributes(clips[kDemoNewsClip].guid);
        ASSERT_TRUE(news);
        EXPECT_EQ(2u, news->size());
        EXPECT_TRUE(news->contains(kBasicInfoAttributeKey));
        EXPECT_TRUE(news->contains(kLogAttributeKey));
        EXPECT_EQ(clips[1].name, library.GetClip(clips[1].guid)->name);
        // A clip that is not in the seed, so finding it after the reopen proves that the stored
        // list was read and not built anew.
        added = library.AddClip(NewClip("晚间新闻")).guid;
    }
    SqliteLibraryStore reopened(path, seed);
    EXPECT_FALSE(reopened.WasCreated());
    EXPECT_EQ(1, seedCalls);
    const auto clips = reopened.ListClips();
    ASSERT_EQ(PlaceholderDemoClips().size() + 1, clips.size());
    // The list keeps a newly added clip at its end, also after a reopen.
    EXPECT_EQ(added, clips.back().guid);
    EXPECT_EQ("晚间新闻", clips.back().name);
    // No half-built file is left beside the library.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename());
    // rfind with position 0 matches only at the start of the name: library.db-wal passes, a name
    // that begins otherwise fails.
    for (const auto& name : names)
        EXPECT_EQ(0u, name.rfind("library.db", 0)) << name;
}

class LibraryStores : public LibraryStoreFixture {};
TG_ON_EVERY_STORE(LibraryStores);

TEST_P(LibraryStores, AttributeValuesKeepEveryUtf16CodeUnit)
{
    // Values that a detour through UTF-8 or through zero-terminated strings would change or cut.
    // The second one needs its explicit length of 4, because the constructor would otherwise stop
    // at the first zero and keep only the "a".
    const std::u16string cases[] = {
        u"",
        std::u16string(u"a\0b\0", 4),
        u"\xD800",                   // a lone high surrogate
        u"x\xDC00y",                 // a lone low surrogate
        u"\xD83D\xDE00 通稿\r\n\t",  // a pair, CJK, line breaks
        std::u16string(100000, u'\xFFFF'),
    };
    std::string guid;
    {
        auto library = Open();
        guid = library->AddClip(NewClip("values")).guid;
        int index = 0;
        for (const auto& value : cases) {
            // Every value gets a key of its own, key0 to key5, and a save of its own, which the
            // revision check at the end relies on.
            ASSERT_TRUE(SaveLocked(*library, guid, {{"key" + std::to_string(index++), value}}));
        }
    }
    auto reopened = Open();
    int index = 0;
    for (const auto& value : cases) {
        const auto stored = reopened->ReadAttribute(guid, "key" + std::to_string(index++));
        ASSERT_TRUE(stored);
        // The index has already moved on by the time of the message, hence the minus one.
        EXPECT_EQ(value, *stored) << "case " << index - 1;
    }
    // A missing key gives no value at all, which is different from the empty string stored under
    // key0.
    EXPECT_FALSE(reopened->ReadAttribute(guid, "absent"));
    // Six saves, each raising the revision by one, give 6.
    EXPECT_EQ(static_cast<std::int64_t>(std::size(cases)), reopened->GetClip(guid)->revision);
}

TEST_P(LibraryStores, ASaveThatFailsBetweenTwoAttributesLeavesTheOldPair)
{
    auto library = Open();
    const auto guid = library->AddClip(NewClip("pair")).guid;
    ASSERT_TRUE(SaveLocked(*library, guid, {{kBasicInfoAttributeKey, u"old info"}, {kLogAttributeKey, u"old log"}}));
    // Another connection makes every write of the log attribute fail.
    BreakLogWrites();
    // SaveLocked would give the lock back after the failure. It is kept here so that the save
    // after the repair can show that a failed save does not cost the lock.
    ASSERT_TRUE(library->AcquireLock(guid));
    const auto failed =
        library->SaveAttributes(guid, {{kBasicInfoAttributeKey, u"new info"}, {kLogAttributeKey, u"new log"}});
    EXPECT_EQ(Outcome::failed, failed.outcome);
    EXPECT_NE(std::string::npos, failed.message.find("disk full")) << failed.message;
    EXPECT_NE(std::string::npos, failed.message.find("nothing was written")) << failed.message;

    // A separate connection sees only what was committed, so half a pair could not hide in the
    // state of the first one.
    auto reader = Open();
    const auto stored = reader->ReadAttributes(guid);
    ASSERT_TRUE(stored);
    EXPECT_EQ((ClipAttributes{{kBasicInfoAttributeKey, u"old info"}, {kLogAttributeKey, u"old log"}}), *stored);
    // Only the first save counts; the failed one must not raise the revision.
    EXPECT_EQ(1, reader->GetClip(guid)->revision);

    // The connection is usable again once the fault is gone.
    MendLogWrites();
    EXPECT_TRUE(library->SaveAttributes(guid, {{kBasicInfoAttributeKey, u"new info"}, {kLogAttributeKey, u"new log"}}));
    EXPECT_EQ(u"new log", *reader->ReadAttribute(guid, kLogAttributeKey));
    EXPECT_EQ(2, reader->GetClip(guid)->revision);
}

TEST_P(LibraryStores, LaterStagedValueOfAKeyWins)
{
    auto library = Open();
    const auto guid = library->AddClip(NewClip("twice")).guid;
    // Both values travel in one save, so the order within the list decides and not the order of
    // saves.
    ASSERT_TRUE(SaveLocked(*library, guid, {{"k", u"first"}, {"k", u"second"}}));
    EXPECT_EQ(u"second", *library->ReadAttribute(guid, "k"));
}

TEST_P(LibraryStores, BadClipsAreRefusedWithAClearError)
{
    auto library = Open();
    struct Case {
        const char* what;
        ClipRecord clip;
        LibraryError::Kind kind;
    };
    // Starts from a valid clip and applies one change, so a refusal can only be due to that
    // change.
    auto with = [](auto change) {
        ClipRecord clip = NewClip("ok");
        change(clip);
        return clip;
    };
    // "a\xC3" ends in the lead byte of a two-byte sequence whose second byte is absent.
    // "\xED\xA0\x80" has the shape of UTF-8 but encodes U+D800, a surrogate, which UTF-8 does not
    // allow. A standard of 3 has two bits set where exactly one standard is wanted.
    const Case cases[] = {
        {"bad GUID", with([](ClipRecord& c) { c.info.guid = "{775530F1-018B-486A-8923-7CC341C75EDB}"; }),
         LibraryError::Kind::invalidClip},
        {"empty name", with([](ClipRecord& c) { c.info.name.clear(); }), LibraryError::Kind::invalidClip},
        {"not UTF-8", with([](ClipRecord& c) { c.info.name = "a\xC3"; }), LibraryError::Kind::invalidClip},
        {"surrogate in UTF-8", with([](ClipRecord& c) { c.info.name = "\xED\xA0\x80"; }),
         LibraryError::Kind::invalidClip},
        {"no standard", with([](ClipRecord& c) { c.info.videoStandard = 0; }), LibraryError::Kind::invalidClip},
        {"two standards", with([](ClipRecord& c) { c.info.videoStandard = 3; }), LibraryError::Kind::invalidClip},
        {"empty key", with([](ClipRecord& c) {
             c.attributes = {{"", u"v"}};
         }),
         LibraryError::Kind::invalidClip},
    };
    for (const auto& c : cases) {
        try {
            library->AddClip(c.clip);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const LibraryError& error) {
            EXPECT_EQ(c.kind, error.GetKind()) << c.what << ": " << error.what();
        }
    }
    // Open() without a seed starts with no clips, so anything listed here would be left over from
    // a refused clip.
    EXPECT_TRUE(library->ListClips().empty());

    auto lower = NewClip("lower");
    lower.info.guid = "775530f1-018b-486a-8923-7cc341c75edb";
    // GUIDs are accepted in either case and kept in upper case. That is why the second add counts
    // as a duplicate and why the lower-case lookup at the end finds the clip.
    EXPECT_EQ("775530F1-018B-486A-8923-7CC341C75EDB", library->AddClip(lower).guid);
    try {
        library->AddClip(lower);
        ADD_FAILURE() << "a second clip with the same GUID was accepted";
    } catch (const LibraryError& error) {
        EXPECT_EQ(LibraryError::Kind::duplicateClip, error.GetKind());
    }
    EXPECT_TRUE(library->GetClip("775530f1-018b-486a-8923-7cc341c75edb"));
}

TEST_P(LibraryStores, UnknownClipsAnswerNotFound)
{
    auto library = Open();
    // A well-formed GUID without a clip, a malformed one and an empty one all get the same answer.
    // Lookups do not throw for a bad GUID as AddClip does.
    for (const std::string guid : {"00000000-0000-0000-0000-000000000000", "not a guid", ""}) {
        EXPECT_FALSE(library->GetClip(guid));
        EXPECT_FALSE(library->ReadAttributes(guid));
        EXPECT_FALSE(library->ReadClip(guid));
        EXPECT_FALSE(library->ReadAttribute(guid, kLogAttributeKey));
        EXPECT_EQ(Outcome::notFound, library->AcquireLock(guid).outcome);
        // No lock is held here either, yet the answer is notFound and not refused: a clip that
        // does not exist takes precedence over the missing lock.
        EXPECT_EQ(Outcome::notFound, library->SaveAttributes(guid, {{"k", u"v"}}).outcome);
        EXPECT_FALSE(library->ReleaseLock(guid));
    }
}

TEST(SqliteLibraryStore, BadFilesGiveAClearErrorAndStayAsTheyWere)
{
    TempFolder folder;
    using Kind = LibraryError::Kind;
    // A real library to damage in several ways.
    const auto good = folder / "good.db";
    {
        SqliteLibraryStore library(good, PlaceholderDemoClips);
    }
    const std::string library = ReadBytes(good);
    // The damage below reaches up to byte 12287 and must stay inside the file.
    ASSERT_GT(library.size(), 3 * 4096u);
    auto damaged = library;
    // Overwrites bytes 4096 to 12287 with a pattern; byte 4097, for example, becomes 7. The first
    // 4096 bytes keep their valid header, so the file still passes for a database and the damage
    // shows only further in.
    for (size_t i = 4096; i < 3 * 4096; ++i)
        damaged[i] = static_cast<char>(i * 7);
    auto headerless = library;
    // Spoils the fourth byte of the "SQLite format 3" signature at the start of the file and
    // leaves all the rest intact.
    headerless[3] = 'X';
    std::string foreign, oldVersion;
    {
        const auto path = folder / "foreign.db";
        SqliteDb db(path, SqliteDb::Mode::create);
        // A sound database that even has a table named clip: that name alone must not make it pass
        // for a library.
        db.ExecConstant("CREATE TABLE clip (guid TEXT); INSERT INTO clip VALUES ('x');");
    }
    foreign = ReadBytes(folder / "foreign.db");
    {
        const auto path = folder / "version.db";
        std::filesystem::copy_file(good, path);
        // A version this program does not know yet.
        SqliteDb(path, SqliteDb::Mode::openExisting)
            .ExecConstant(("PRAGMA user_version = " + std::to_string(CurrentLibrarySchemaVersion() + 1)).c_str());
    }
    oldVersion = ReadBytes(folder / "version.db");

    struct Case {
        const char* what;
        std::string bytes;
        Kind kind;
    };
    // The empty file must not be treated like a missing one, or a new library would be created in
    // it. The truncated one keeps its first 8192 bytes, so its header is good but the pages after
    // it are gone.
    const Case cases[] = {
        {"text file", "TongGao notes\n", Kind::notADatabase},
        {"empty file", "", Kind::notADatabase},
        {"broken header", headerless, Kind::notADatabase},
        {"damaged pages", damaged, Kind::damaged},
        {"truncated", library.substr(0, 2 * 4096), Kind::damaged},
        {"another program's database", foreign, Kind::notALibrary},
        {"another schema version", oldVersion, Kind::unsupportedVersion},
    };
    for (const auto& c : cases) {
        const auto path = folder / "case.db";
        WriteBytes(path, c.bytes);
        try {
            SqliteLibraryStore opened(path, PlaceholderDemoClips);
            ADD_FAILURE() << c.what << " was opened";
        } catch (const LibraryError& error) {
            EXPECT_EQ(c.kind, error.GetKind()) << c.what << ": " << error.what();
            EXPECT_NE(std::string::npos, std::string(error.what()).find(path.string())) << error.what();
        }
        // A refused open must not repair, seed or upgrade anything: the file has to be the same
        // byte for byte.
        EXPECT_EQ(c.bytes, ReadBytes(path)) << c.what << " was changed";
        std::filesystem::remove(path);
    }
}

TEST(SqliteLibraryStore, MissingFolderOrAFolderInsteadOfAFileIsAClearError)
{
    TempFolder folder;
    const auto missing = folder / "no-such-folder" / "lib.db";
    try {
        SqliteLibraryStore library(missing);
        ADD_FAILURE() << "opened in a missing folder";
    } catch (const LibraryError& error) {
        EXPECT_EQ(LibraryError::Kind::invalidLocation, error.GetKind());
        EXPECT_NE(std::string::npos, std::string(error.what()).find("does not exist")) << error.what();
    }
    // The failed open must not have created the folder on the way either.
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
    std::filesystem::create_directory(folder / "dir.db");
    EXPECT_THROW(SqliteLibraryStore(folder / "dir.db"), LibraryError);
    EXPECT_THROW(SqliteLibraryStore(""), LibraryError);
}

TEST(SqliteLibraryStore, SimultaneousFirstOpensCreateOneLibrary)
{
    TempFolder folder;
    const auto path = folder / "lib.db";
    constexpr int kOpeners = 6;
    // One slot for each thread: -1 means it never reported, 0 that it opened an existing library,
    // 1 that it created the library and 2 that it threw. The vectors have their full size before
    // the threads start and each thread writes only its own slots, so no mutex is needed.
    std::vector<int> created(kOpeners, -1);
    std::vector<size_t> clipCounts(kOpeners, 0);
    {
        // The jthreads join when this scope ends, so the results are read only after every opener
        // is done.
        std::vector<std::jthread> openers;
        for (int i = 0; i < kOpeners; ++i) {
            // The index is captured by value, because the loop goes on changing i while the
            // threads run.
            openers.emplace_back([&, i] {
                try {
                    SqliteLibraryStore library(path, PlaceholderDemoClips);
                    created[i] = library.WasCreated() ? 1 : 0;
                    clipCounts[i] = library.ListClips().size();
                } catch (const LibraryError&) {
                    // An exception that left the thread function would end the whole test program,
                    // so it is turned into a result.
                    created[i] = 2;
                }
            });
        }
    }
    EXPECT_EQ(1, std::count(created.begin(), created.end(), 1));
    EXPECT_EQ(0, std::count(created.begin(), created.end(), 2)) << "an opener failed";
    for (const auto count : clipCounts)
        EXPECT_EQ(PlaceholderDemoClips().size(), count);
}

// A window of the list is the same slice of it at any offset, also past its end, and the count
// is the list's length.
TEST_P(LibraryStores, AWindowOfTheListIsTheSameSliceOfTheWholeList)
{
    auto library = Open(PlaceholderDemoClips);
    for (int i = 0; i < 7; ++i) {
        ClipRecord record;
        record.info.name = "clip " + std::to_string(i);
        record.info.lengthFrames = 25;
        record.info.videoStandard = kStandardPal25;
        library->AddClip(record);
    }
    // The full list serves as the reference, and each window is compared with a slice cut from it.
    const std::vector<ClipInfo> all = library->ListClips();
    ASSERT_EQ(all.size(), library->CountClips());
    const std::size_t n = all.size();
    const struct {
        std::size_t offset, limit;
    } cases[] = {{0, 3}, {2, 4}, {n - 1, 5}, {n, 1}, {n + 10, 3}, {0, 0}, {0, n + 1}, {1, SIZE_MAX}, {SIZE_MAX, 2}};
    for (const auto& c : cases) {
        std::vector<std::string> want;
        // Offset and limit are both clamped to n before they are added, as 1 + SIZE_MAX would wrap
        // round to 0 and expect an empty window. For {1, SIZE_MAX} the slice runs from 1 to n; for
        // {n - 1, 5} it holds one clip; for {SIZE_MAX, 2} it starts at n and is empty.
        for (std::size_t i = std::min(c.offset, n); i < std::min(n, std::min(c.offset, n) + std::min(c.limit, n)); ++i)
            want.push_back(all[i].guid);
        std::vector<std::string> got;
        for (const ClipInfo& clip : library->ListClipsPage(c.offset, c.limit))
            got.push_back(clip.guid);
        EXPECT_EQ(want, got) << "offset " << c.offset << " limit " << c.limit;
    }
    EXPECT_EQ(all.back().name, library->ListClipsPage(n - 1, 1).front().name);
}
