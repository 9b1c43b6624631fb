#pragma once
// The desk's search of the library's logged text, and the stored documents of a clip (so the
// page can tell whether the edit window holds edits that a new load would discard):
//   GET /api/search?q=TEXT        {"hits":[...], "truncated":bool}, at most kMaxHits hits
//   GET /api/documents?clip=GUID  the clip's stored TongGao fields and log, 404 for no clip
// Both read on the server's threads, through the library and its search index, on either
// store. The server's guard (host, origin, token) stands before them as before every API route.

#include "workstation/library/LibraryStore.h"
#include "workstation/search/SearchIndex.h"
#include "workstation/server/DeskRouteTable.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace workstation::server {

class DeskSearchRoutes {
public:
    static constexpr std::size_t kMaxHits = 200;

    // Borrows the library, which must outlive the routes; the index is the library's.
    DeskSearchRoutes(const library::LibraryStore& library, std::unique_ptr<search::SearchIndex> index);

    void Register(DeskRouteTable& routes);

    nlohmann::json Search(const std::string& typed);
    std::optional<nlohmann::json> Documents(const std::string& clip);

private:
    const library::LibraryStore& m_library;
    std::unique_ptr<search::SearchIndex> m_index;
};

}  // namespace workstation::server
