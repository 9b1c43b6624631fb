#pragma once
// The media of the library's clips for the page, and their jobs:
//   GET  /media/GUID/proxy|thumbnails|peaks   the file, with ranges (a video element seeks by
//        them), ETag and Last-Modified; the token comes as ?token= (a video or img element
//        sends no headers of its own) or as the API's header
//   GET  /api/media?clip=GUID                 what the clip has: rate, frames, which files
//   GET  /api/media/jobs                      every job with its progress and time left
//   POST /api/media/jobs/ID/cancel
// A file is found only from a clip the library knows, by its GUID, and a kind of this list;
// nothing of the request becomes part of a path.

#include "workstation/library/LibraryStore.h"
#include "workstation/media/MediaJobQueue.h"
#include "workstation/server/DeskRequest.h"
#include "workstation/server/DeskResponse.h"
#include "workstation/server/DeskRouteTable.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace workstation::server {

class DeskMediaRoutes {
public:
    // Borrows the library and the queue, which must outlive the routes.
    DeskMediaRoutes(const library::LibraryStore& library, media::MediaJobQueue& jobs);

    // token: the server's, which the media files ask for as the API does.
    void Register(DeskRouteTable& routes, const std::string& token);

    std::optional<nlohmann::json> MediaOf(const std::string& clip) const;
    nlohmann::json Jobs() const;

private:
    void ServeFile(const DeskRequest& req, DeskResponse& res) const;

    const library::LibraryStore& m_library;
    media::MediaJobQueue& m_jobs;
    std::string m_token;
};

}  // namespace workstation::server
