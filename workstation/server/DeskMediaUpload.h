#pragma once
// A media file the page hands over (its import button, or files dropped on the media library):
//   POST /api/media/upload?name=FILE[&standard=S]   body: the file's bytes
//        {clip:{guid, name, lengthText, standard, standardName, channels}[, conformed]}
// S is "auto" (the default: the file's rate decides) or any name `tgedit import --standard`
// takes. A picture of a variable frame rate is conformed, and the answer says so:
//        conformed:{text:"variable frame rate, conformed to 29.97: 90 frames", rate:"29.97", frames:90}
// The body goes straight to a temporary file in the media cache, a buffer at a time, so a
// camera file never sits in memory whole. Once it is all there it is read as `tgedit import`
// reads a file; a file that gives a clip is kept under a name of the server's own making in the
// cache's uploads folder and added to the library, and its media jobs start. A file that gives
// none is deleted and answered 422 with the reason, named by the name the page gave, and
// chooseStandard true where a chosen standard would import it; nothing is added. The name only names the clip: no part
// of it becomes part of a path. The page sends the file with its length; a body without one (chunked) is refused (411).
// Errors answer {"error": text}: 400 (no name, no such standard, body cut off), 411, 413 (over the bound, refused
// with the head), 422 (not usable media), 500 (the cache cannot be written), or the library's failure to add the
// clip (DeskLibraryFailure.h).

#include "workstation/library/LibraryStore.h"
#include "workstation/media/MediaJobQueue.h"
#include "workstation/server/DeskBodyPace.h"
#include "workstation/server/DeskRequest.h"
#include "workstation/server/DeskRouteTable.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace workstation::server {

class DeskMediaUpload {
public:
    static constexpr const char* kPath = "/api/media/upload";
    static constexpr std::uint64_t kDefaultMaxBytes = std::uint64_t{64} << 30;
    // A file read from a local disk comes at many megabytes a second; the pace only stops a
    // sender that holds its connection open with a trickle. The deadline lets the largest file
    // in at 10 MB/s.
    static constexpr DeskBodyPace kPace{std::uint64_t{256} * 1024, std::chrono::seconds(10), std::chrono::hours(2)};

    // Borrows the library and the queue, which must outlive the route.
    DeskMediaUpload(library::LibraryStore& library, media::MediaJobQueue& jobs,
                    std::uint64_t maxBytes = kDefaultMaxBytes);

    // The route reads its body itself, as it comes, to its own bound.
    void Register(DeskRouteTable& routes);
    std::uint64_t MaxBytes() const { return m_maxBytes; }
    // Why an upload with this head may not send its body, before a byte of it is read.
    std::optional<Refusal> RefusalOf(const DeskRequest& head) const;
    // Where uploaded files are kept.
    std::filesystem::path Folder() const;

private:
    using Sink = std::function<bool(const char*, std::size_t)>;
    // Reads the body into the sink; false when the body was cut off.
    static bool ReadBody(const DeskRequest& req, const Sink& sink);

    library::LibraryStore& m_library;
    media::MediaJobQueue& m_jobs;
    std::uint64_t m_maxBytes;
};

// A desk that keeps no media files still has the upload address: every upload is refused from
// its head with the reason (503), whatever its size, so the page can say why.
void RegisterNoUploadRoute(DeskRouteTable& routes, std::string reason);

}  // namespace workstation::server
