// A media library file of any content, damaged or foreign, opened the way `tgedit clips` and
// `tgedit show` open one:
//  - opening either fails with a LibraryError or gives a library whose clips list, and
//    each of whose clips reads with its attributes and documents, failing only with a
//    LibraryError too; nothing else is thrown and nothing crashes;
//  - a clip in the list is found by its GUID, unless SQLite's full check finds the file damaged
//    (the library checks pages on open only after a writer died, so a damaged index can go
//    unnoticed until then).
// The file sits in a folder under /dev/shm when there is one; the folder is emptied after each
// input (journal, shared memory and any copy made before an upgrade included).

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <sqlite3.h>

#include "fuzz/FuzzInput.h"
#include "workstation/library/ClipDocuments.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"

namespace {

namespace fs = std::filesystem;
using namespace workstation;
using namespace workstation::library;

fs::path Folder()
{
    static const fs::path folder = [] {
        std::string base = fs::exists("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string();
        std::string pattern = base + "/fuzz-library-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        return fs::path(pattern);
    }();
    return folder;
}

// SQLite's full check, on a connection of its own once the library is closed.
bool IsIntact(const fs::path& file)
{
    sqlite3* db = nullptr;
    std::string result;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_exec(
            db, "PRAGMA integrity_check",
            [](void* out, int, char** values, char**) {
                *static_cast<std::string*>(out) += values[0] ? values[0] : "";
                return 0;
            },
            &result, nullptr);
    }
    sqlite3_close(db);
    return result == "ok";
}

// The GUID of a listed clip that is not found, if any.
std::string ReadEverything(const SqliteLibraryStore& library)
{
    std::string lost;
    for (const ClipInfo& info : library.ListClips()) {
        if (!library.GetClip(info.guid))
            lost = info.guid;
        if (const auto attributes = library.ReadAttributes(info.guid))
            ClipDocumentsJson(ReadClipDocuments(*attributes, info.videoStandard));
        library.ReadHistory(info.guid);
    }
    return lost;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path file = Folder() / "library.db";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    LibraryOptions options;
    options.createIfMissing = false;
    options.allowReadOnly = true;
    options.busyWait = std::chrono::milliseconds(0);
    std::string lost;
    try {
        const SqliteLibraryStore library(file, {}, options);
        lost = ReadEverything(library);
    } catch (const LibraryError&) {
    }
    if (!lost.empty() && IsIntact(file))
        tgfuzz::Fail("a listed clip is not found in an intact library", CString::FromUtf8(lost));
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(Folder(), ec))
        fs::remove(entry.path(), ec);
    return 0;
}
