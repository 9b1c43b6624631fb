/*
 * Chooses the storage backend from the form of the location text alone and hands the seed and
 * options on to the chosen store.
 */
#include "workstation/library/OpenLibraryStore.h"

#include "workstation/library/LibraryStore.h"
#include "workstation/library/postgres/PgLibraryStore.h"
#include "workstation/library/postgres/Postgres.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"

#include <memory>
#include <string>
#include <utility>

namespace workstation::library {

std::unique_ptr<LibraryStore> OpenLibraryStore(const std::string& location, const DemoSeed& seed,
                                               LibraryOptions options)
{
    if (IsPostgresConnectionText(location))
        return std::make_unique<PgLibraryStore>(location, seed, std::move(options));
    // Text not recognised as a connection string ends up here as a file path.
    return std::make_unique<SqliteLibraryStore>(location, seed, std::move(options));
}

}  // namespace workstation::library
