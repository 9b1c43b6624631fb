#include "workstation/search/OpenSearchIndex.h"

#include "workstation/library/sqlite/SqliteLibraryStore.h"
#include "workstation/library/postgres/PgLibraryStore.h"
#include "workstation/search/PgSearchIndex.h"
#include "workstation/search/SqliteSearchIndex.h"

#include <stdexcept>

namespace workstation {

std::unique_ptr<SearchIndex> OpenSearchIndex(const LibraryStore& library)
{
    if (const auto* file = dynamic_cast<const SqliteLibraryStore*>(&library))
        return std::make_unique<SqliteSearchIndex>(*file);
    if (const auto* database = dynamic_cast<const PgLibraryStore*>(&library))
        return std::make_unique<PgSearchIndex>(database->ConnectionText());
    throw std::logic_error("no search index for the library " + library.Path().string());
}

}  // namespace workstation
