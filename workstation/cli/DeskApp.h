#pragma once
// The desk that `tgedit` serves: on the calling thread, which becomes the UI thread, it sets up
// the host (clip service over the media library, language, clip adjust window, storyboard
// frame, message boxes), loads the edit module and creates its window, serves the desk on
// 127.0.0.1 and runs the message loop until a stop is requested.

#include "workstation/cli/DeskEditModule.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/media/MediaJobQueue.h"
#include "workstation/server/DeskAddressFile.h"
#include "workstation/server/DeskServer.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace workstation::cli {

struct DeskAppOptions {
    int port = 0;
    std::string language = "zh";
    std::filesystem::path webRoot;  // empty: the page's files built into tgedit
    std::filesystem::path module;   // libtgedit.so; empty: no edit window
    // Where the desk's port and key are remembered between runs (DeskAddressFile); empty:
    // nothing is remembered, and an open page does not reconnect after a restart.
    std::filesystem::path addressFolder;
    // The desk's token; empty (tgedit itself): a fresh one at each start. A program that runs
    // the desk in its own process may give its own.
    std::string token;
    // Where the clips' proxies, thumbnails and peaks are kept; empty: beside a library file
    // (a PostgreSQL library then has none).
    std::filesystem::path mediaCache;
};

class DeskApp {
public:
    DeskApp(library::LibraryStore& library, DeskAppOptions options);

    // Serves until waitForStop returns (it runs on a thread of its own and should block until
    // a stop is asked for). Prints the address to out, complaints to err. The exit status:
    // 0 after a clean stop, 1 when the desk could not start (a port in use, ...).
    int Run(const std::function<void()>& waitForStop, std::ostream& out, std::ostream& err);

private:
    std::optional<std::filesystem::path> MediaCacheFolder(std::ostream& err) const;
    // The edit module the options name, or null (no edit window).
    std::unique_ptr<DeskEditModule> LoadModule(std::ostream& err) const;
    // The address of the last run, when there is one to remember it by (in addressFile).
    std::optional<server::DeskAddress> RememberedAddress(std::optional<server::DeskAddressFile>& addressFile,
                                                         std::ostream& err) const;
    // The server's routes over the library; the media routes start mediaJobs.
    server::DeskServerOptions ServerOptions(std::optional<media::MediaJobQueue>& mediaJobs, std::ostream& err) const;

    library::LibraryStore& m_library;
    DeskAppOptions m_options;
};

}  // namespace workstation::cli
