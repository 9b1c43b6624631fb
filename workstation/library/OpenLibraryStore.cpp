/*
 * Chooses the store for a location: text recognised as a PostgreSQL connection goes to
 * PgLibraryStore, any other text to MediaLibrary, and both receive the same seed and options.
 */
#include "workstation/library/OpenLibraryStore.h"

#include "workstation/library/MediaLibrary.h"
#include "workstation/library/PgLibraryStore.h"
#include "workstation/library/Postgres.h"

namespace workstation {

std::unique_ptr<LibraryStore> OpenLibraryStore(const std::string& location, const DemoSeed& seed,
                                               MediaLibraryOptions options) {
    if (IsPostgresConnectionText(location)) return std::make_unique<PgLibraryStore>(location, seed, std::move(options));
    return std::make_unique<MediaLibrary>(location, seed, std::move(options));
}

}  // namespace workstation
