/*
 * Answers text searches and requests for a clip's stored documents as JSON. Each route's handler
 * takes one query parameter, calls the matching public method and sends what it returns. The
 * library and the index are shared by all requests, and nothing is cached between them here.
 */
#include "workstation/server/DeskSearchRoutes.h"

#include "workstation/library/ClipDocuments.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/search/SearchIndex.h"
#include "workstation/search/SearchResultsJson.h"
#include "workstation/server/DeskRequest.h"
#include "workstation/server/DeskResponse.h"
#include "workstation/server/DeskRouteTable.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace workstation::server {

namespace {

void Send(DeskResponse& res, int status, const nlohmann::json& body)
{
    res.status = status;
    // With the replace handler, invalid UTF-8 in logged text becomes U+FFFD; the default handler
    // would throw and lose the whole answer.
    res.SetContent(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), kJsonType);
}

}  // namespace

DeskSearchRoutes::DeskSearchRoutes(const library::LibraryStore& library, std::unique_ptr<search::SearchIndex> index)
    : m_library(library), m_index(std::move(index))
{
}

nlohmann::json DeskSearchRoutes::Search(const std::string& typed)
{
    return search::SearchResultsJson(m_index->Search(typed, kMaxHits));
}

std::optional<nlohmann::json> DeskSearchRoutes::Documents(const std::string& clip)
{
    const auto record = m_library.ReadClip(clip);
    if (!record)
        return std::nullopt;
    library::ClipAttributes attributes;
    for (const library::ClipAttribute& attribute : record->attributes)
        attributes[attribute.key] = attribute.value;
    nlohmann::json json =
        library::ClipDocumentsJson(library::ReadClipDocuments(attributes, record->info.videoStandard));
    // Set after the documents are built, so these two replace fields of the same name; the GUID is
    // the record's, not the caller's spelling.
    json["clip"] = record->info.guid;
    json["revision"] = record->info.revision;
    return json;
}

void DeskSearchRoutes::Register(DeskRouteTable& routes)
{
    // The handlers capture this, so the object must outlive the table and its copies.
    routes.Get("/api/search",
               [this](const DeskRequest& req, DeskResponse& res) { Send(res, 200, Search(req.Param("q"))); });
    routes.Get("/api/documents", [this](const DeskRequest& req, DeskResponse& res) {
        const std::string clip = req.Param("clip");
        if (auto documents = Documents(clip))
            Send(res, 200, *documents);
        else
            Send(res, 404, {{"error", "the library holds no clip \"" + clip + "\""}});
    });
}

}  // namespace workstation::server
