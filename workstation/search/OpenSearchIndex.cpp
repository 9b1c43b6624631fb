/*
 * Picks the search index that matches the concrete store behind a library.
 */
#include "workstation/search/OpenSearchIndex.h"

#include "workstation/library/postgres/PgLibraryStore.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"
#include "workstation/search/PgSearchIndex.h"
#include "workstation/search/SearchIndex.h"
#include "workstation/search/SqliteSearchIndex.h"

#include <memory>
#include <variant>

namespace workstation::search {

std::unique_ptr<SearchIndex> OpenSearchIndex(const library::LibraryStore& library)
{
    struct Opener {
        std::unique_ptr<SearchIndex> operator()(const library::SqliteLibraryStore* file) const
        {
            return std::make_unique<SqliteSearchIndex>(*file);
        }
        std::unique_ptr<SearchIndex> operator()(const library::PgLibraryStore* database) const
        {
            return std::make_unique<PgSearchIndex>(database->ConnectionText());
        }
    };
    // The choice is made by overload on the pointer type the store's variant holds. A further kind
    // of store needs its own overload in Opener, or this does not compile.
    return std::visit(Opener{}, library.Concrete());
}

}  // namespace workstation::search
