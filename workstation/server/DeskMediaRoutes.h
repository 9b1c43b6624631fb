#pragma once
// The media of the library's clips for the page, and their jobs:
//   GET  /media/GUID/proxy|thumbnails|peaks   the file, with ranges (a video element seeks by
//        them), ETag and Last-Modified; it asks for a capability for this file, ?exp=&cap=
//        (a video or img element sends no headers of its own, so the address carries it; it
//        lives minutes and opens nothing else), or the token in the API's header
//   GET  /api/media?clip=GUID                 what the clip has: rate, frames, which files,
//        and "urls": the address of each file with a fresh capability
//   GET  /api/media/jobs                      every job with its progress and time left
//   POST /api/media/jobs/ID/cancel
// A file is found only from a clip the library knows, by its GUID, and a kind of this list;
// nothing of the request becomes part of a path.

#include "workstation/library/LibraryStore.h"
#include "workstation/library/MediaJob.h"
#include "workstation/media/MediaJobQueue.h"
#include "workstation/server/DeskRequest.h"
#include "workstation/server/DeskResponse.h"
#include "workstation/server/DeskRouteTable.h"
#include "workstation/server/DeskSessionKeys.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

namespace workstation::server {

class DeskMediaRoutes {
public:
    // Borrows the library and the queue, which must outlive the routes.
    DeskMediaRoutes(const library::LibraryStore& library, media::MediaJobQueue& jobs);

    // keys: the server's, which make and check the files' capabilities.
    void Register(DeskRouteTable& routes, std::shared_ptr<DeskSessionKeys> keys);

    std::optional<nlohmann::json> MediaOf(const std::string& clip) const;
    nlohmann::json Jobs() const;

private:
    void ServeFile(const DeskRequest& req, DeskResponse& res) const;

    std::string FileAddress(const std::string& guid, library::MediaJobKind kind, const std::string& version) const;
    bool MayServe(const DeskRequest& req, const std::string& guid, const std::string& kind) const;

    const library::LibraryStore& m_library;
    media::MediaJobQueue& m_jobs;
    std::shared_ptr<DeskSessionKeys> m_keys;
};

}  // namespace workstation::server
