/*
 * Copies one library into another and then builds the target's search index. The source is opened
 * before the target, so a source that cannot be opened leaves no new target behind. A failed copy
 * removes a target file that this run made; a failed index build leaves the finished copy in place
 * but still ends with 1.
 */
#include "workstation/cli/TgEditCopyLibraryCommand.h"

#include "workstation/cli/TgEditOptions.h"
#include "workstation/library/LibraryCopy.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/library/OpenLibraryStore.h"
#include "workstation/library/postgres/Postgres.h"
#include "workstation/search/OpenSearchIndex.h"
#include "workstation/search/PgSearchIndexer.h"
#include "workstation/search/SqliteSearchIndexer.h"

#include <cstddef>
#include <exception>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace workstation::cli {

namespace {

std::unique_ptr<library::LibraryStore> OpenSide(const std::string& location, bool bTarget, std::ostream& err)
{
    try {
        library::LibraryOptions options;
        // A mistyped source must fail, not turn into a new empty library, so only the target may
        // be created; the source is merely read and may be read-only.
        options.createIfMissing = bTarget;
        options.allowReadOnly = !bTarget;
        // The indexer that observes the target's writes follows the target's own kind, PostgreSQL
        // or SQLite, whatever the source is.
        if (bTarget)
            options.writeObserver = library::IsPostgresConnectionText(location) ? search::MakePgSearchIndexer()
                                                                                : search::MakeSqliteSearchIndexer();
        return library::OpenLibraryStore(location, {}, std::move(options));
    } catch (const std::exception& e) {
        err << "tgedit: cannot open the library to copy " << (bTarget ? "to" : "from") << ", " << location << ": "
            << e.what() << "\n";
        return nullptr;
    }
}

// A library file made by this copy goes again when the copy fails: the user is left with
// what was there before, nothing.
void RemoveMadeFile(std::unique_ptr<library::LibraryStore>& target, const std::string& location)
{
    // Only a file this run created may go; one that existed before, or a PostgreSQL library, is
    // left alone.
    if (!target->WasCreated() || library::IsPostgresConnectionText(location))
        return;
    // The store is let go before its files are deleted: the library file itself and the
    // write-ahead log, shared memory and rollback journal that SQLite may keep beside it. Ones
    // that are not there are no failure.
    target.reset();
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        std::filesystem::remove(location + suffix, ignored);
}

void PrintProgress(const library::LibraryCopyProgress& progress, std::ostream& err)
{
    err << "copying " << progress.table << ": " << progress.done << " of " << progress.total << " rows\n";
}

}  // namespace

int RunCopyLibraryCommand(const TgEditOptions& options, std::ostream& out, std::ostream& err)
{
    const auto from = OpenSide(options.copyFrom, false, err);
    if (!from)
        return 1;
    auto to = OpenSide(options.copyTo, true, err);
    if (!to)
        return 1;
    library::LibraryCopyOptions copy;
    copy.replace = options.replace;
    copy.onProgress = [&err](const library::LibraryCopyProgress& progress) { PrintProgress(progress, err); };
    std::vector<library::CopiedTable> copied;
    try {
        copied = library::CopyLibrary(*from, *to, copy);
    } catch (const library::LibraryCopyError& e) {
        // The message needs the target's path, so it is written before RemoveMadeFile, which may
        // reset the store.
        err << "tgedit: cannot copy " << from->Path().string() << " to " << to->Path().string() << ": " << e.what()
            << "\n";
        RemoveMadeFile(to, options.copyTo);
        return 1;
    }
    out << "copied " << from->Path().string() << " to " << to->Path().string()
        << "; the copy read back equals the source:\n";
    for (const library::CopiedTable& table : copied)
        out << "  " << table.table << ": " << table.rows << " rows, sha256 " << table.sha256 << "\n";
    try {
        const std::size_t clips = search::OpenSearchIndex(*to)->Rebuild();
        out << "indexed the logged text of " << clips << (clips == 1 ? " clip\n" : " clips\n");
    } catch (const std::exception& e) {
        err << "tgedit: the copy is complete, but its search index could not be built (tgedit reindex "
               "builds it): "
            << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace workstation::cli
