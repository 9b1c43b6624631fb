#pragma once
// The desk's HTTP server on 127.0.0.1: the page's files and the JSON API over a DeskBackend.
// Every request must name this server as its Host (and Origin, if it has one); the API also
// needs the token. Refusals, bad bodies and bad events are answered without reaching the
// backend.

#include "workstation/server/DeskBackend.h"
#include "workstation/server/DeskConnectionLimits.h"
#include "workstation/server/DeskStaticFiles.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

namespace workstation::server {

class DeskExchangeRoutes;
class DeskMediaRoutes;
class DeskMediaUpload;
class DeskSearchRoutes;

// Binding failed: the port is in use, out of range, or the address cannot be bound.
class DeskServerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DeskServerOptions {
    int port = 0;                             // 0: any free port
    std::filesystem::path webRoot;            // the page's files, read as they are asked for
    std::span<const DeskPageFile> pageFiles;  // built-in files, when there is no web root
    std::size_t maxBodyBytes = 1 << 20;
    std::string token;        // empty: a fresh random token
    std::string key;          // the desk key (DeskSessionKeys): empty for a fresh one
    std::string previousKey;  // the last run's desk key, whose sessions are renewed; or empty
    DeskConnectionLimits limits;
    std::shared_ptr<DeskSearchRoutes> search;      // none: no search routes
    std::shared_ptr<DeskExchangeRoutes> exchange;  // none: no export and import routes
    std::shared_ptr<DeskMediaRoutes> media;        // none: no media routes
    std::shared_ptr<DeskMediaUpload> upload;       // none: no upload of media files; its own bound
    // Without upload: why the desk takes no media files, the answer to every upload (none: the
    // upload address is no endpoint).
    std::string noUpload;
};

class DeskServer {
public:
    // The backend must outlive the server.
    DeskServer(DeskBackend& backend, DeskServerOptions options);
    ~DeskServer();

    DeskServer(const DeskServer&) = delete;
    DeskServer& operator=(const DeskServer&) = delete;

    // Binds 127.0.0.1 and starts serving on the server's own threads. Throws DeskServerError.
    void Start();
    // Stops accepting and waits for the requests in progress; the backend must let them end.
    void Stop();

    bool IsRunning() const;
    int Port() const;
    const std::string& Token() const;
    // The desk key of this run, for the next run to renew this one's sessions.
    const std::string& Key() const;
    // http://127.0.0.1:PORT/?token=TOKEN
    std::string Address() const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace workstation::server
