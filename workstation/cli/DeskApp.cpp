#include "workstation/cli/DeskApp.h"

#include "host/TGClipAdjust.h"
#include "workstation/cli/DeskAppHost.h"
#include "workstation/cli/DeskPageFiles.h"
#include "workstation/media/MediaCache.h"
#include "workstation/media/MediaJobQueue.h"
#include "workstation/server/DeskAddressFile.h"

#include "host/KXNleEInterface.h"
#include "host/KXTranslate.h"
#include "platform/MessageQueue.h"
#include "workstation/cli/DeskEditModule.h"
#include "workstation/desk/DeskEditingAnnouncer.h"
#include "workstation/desk/DeskHostControls.h"
#include "workstation/desk/DeskLibraryPresence.h"
#include "workstation/desk/DeskSession.h"
#include "workstation/desk/DeskStoryBoard.h"
#include "workstation/desk/DeskUiBackend.h"
#include "workstation/desk/DeskUiDispatcher.h"
#include "workstation/library/LibraryClipStore.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/library/LibraryWatch.h"
#include "workstation/search/OpenSearchIndex.h"
#include "workstation/server/DeskBackend.h"
#include "workstation/server/DeskClipList.h"
#include "workstation/server/DeskEvents.h"
#include "workstation/server/DeskExchangeRoutes.h"
#include "workstation/server/DeskMediaRoutes.h"
#include "workstation/server/DeskMediaUpload.h"
#include "workstation/server/DeskSearchRoutes.h"
#include "workstation/server/DeskServer.h"

#include <malloc.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>

namespace workstation::cli {

using NLE_KXIMPORTCLASS::g_KXNleEInterface;

namespace {

constexpr const char* kNoMediaCacheUpload =
    "this desk takes no media files: a PostgreSQL library keeps none beside it; start tgedit with "
    "--media-cache DIR, a folder every workstation of the library reaches";

// The host clip service answers from the library while the desk runs.
class ClipServiceScope {
public:
    explicit ClipServiceScope(library::LibraryClipStore& store) { g_KXNleEInterface.SetClipStore(&store); }
    ~ClipServiceScope()
    {
        g_KXNleEInterface.SetClipStore(nullptr);
        g_KXNleEInterface.ReleaseClipObjects();
    }
};

// A window's handler that the library failed ends that message only: the desk goes on until
// it is told to stop.
void RunDeskLoop(std::ostream& err)
{
    for (;;) {
        try {
            AfxRunMessageLoop();
            return;
        } catch (const library::LibraryError& error) {
            err << "tgedit: the media library failed: " << error.what() << std::endl;
        }
    }
}

// A port given on the command line is served or refused. Without one, the port of the last run
// comes first, so that a page left open finds the desk again; when something else has taken it
// meanwhile, any free port. The token and the desk key are new at every start, so nothing seen
// while tgedit was away opens anything; the last run's key goes only with the remembered port,
// where the page left open renews its session.
std::unique_ptr<server::DeskServer> StartDeskServer(server::DeskBackend& backend, server::DeskServerOptions options,
                                                    const std::optional<server::DeskAddress>& remembered,
                                                    std::ostream& err)
{
    if (remembered && (options.port == 0 || options.port == remembered->port)) {
        server::DeskServerOptions again = options;
        again.port = remembered->port;
        again.previousKey = remembered->key;
        auto server = std::make_unique<server::DeskServer>(backend, again);
        try {
            server->Start();
            return server;
        } catch (const server::DeskServerError& e) {
            if (options.port != 0)
                throw;
            err << "tgedit: the port of the last run is not free (" << e.what()
                << "); serving on another, so an open page needs the new address\n";
        }
    }
    auto server = std::make_unique<server::DeskServer>(backend, options);
    server->Start();
    return server;
}

}  // namespace

DeskApp::DeskApp(library::LibraryStore& library, DeskAppOptions options)
    : m_library(library), m_options(std::move(options))
{
}

// The workstations of a PostgreSQL library share its media jobs, so the files the jobs make
// must be where every workstation finds them: there is no default folder beside the library.
std::optional<std::filesystem::path> DeskApp::MediaCacheFolder(std::ostream& err) const
{
    if (!m_options.mediaCache.empty())
        return m_options.mediaCache;
    if (auto folder = m_library.DefaultMediaFolder())
        return folder;
    err << "tgedit: no proxies, thumbnails or waveforms for the clips: a PostgreSQL library needs "
           "--media-cache DIR, a folder every workstation of the library reaches\n";
    return std::nullopt;
}

std::unique_ptr<DeskEditModule> DeskApp::LoadModule(std::ostream& err) const
{
    if (m_options.module.empty())
        return nullptr;
    std::string error;
    auto module = DeskEditModule::Load(m_options.module, error);
    if (!module)
        err << "tgedit: " << error << "; the desk shows no edit window\n";
    return module;
}

std::optional<server::DeskAddress> DeskApp::RememberedAddress(std::optional<server::DeskAddressFile>& addressFile,
                                                              std::ostream& err) const
{
    if (m_options.addressFolder.empty())
        return std::nullopt;
    addressFile.emplace(m_options.addressFolder, m_library.Path());
    std::string why;
    auto remembered = addressFile->Read(why);
    if (!why.empty())
        err << "tgedit: not using the remembered address " << addressFile->Path() << ": " << why
            << "; it is replaced\n";
    return remembered;
}

server::DeskServerOptions DeskApp::ServerOptions(std::optional<media::MediaJobQueue>& mediaJobs,
                                                 std::ostream& err) const
{
    server::DeskServerOptions options;
    options.port = m_options.port;
    options.token = m_options.token;
    options.webRoot = m_options.webRoot;
    options.pageFiles = BuiltInPageFiles();
    options.search = std::make_shared<server::DeskSearchRoutes>(m_library, search::OpenSearchIndex(m_library));
    if (auto cache = MediaCacheFolder(err)) {
        mediaJobs.emplace(m_library, media::MediaCache(*cache));
        mediaJobs->Start();
        options.media = std::make_shared<server::DeskMediaRoutes>(m_library, *mediaJobs);
        options.upload = std::make_shared<server::DeskMediaUpload>(m_library, *mediaJobs);
    } else {
        options.noUpload = kNoMediaCacheUpload;
    }
    options.exchange = std::make_shared<server::DeskExchangeRoutes>(m_library);
    return options;
}

int DeskApp::Run(const std::function<void()>& waitForStop, std::ostream& out, std::ostream& err)
{
    // The answers of a long log's drop are megabytes, made on the UI thread and freed on a
    // server thread. With the allocator's sliding threshold such blocks soon come from the
    // threads' arenas, which keep them: tgedit grew by half a mebibyte a drop. Above a fixed
    // threshold every such block is mapped on its own and goes back to the system when freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    library::LibraryClipStore store(m_library);
    // The module shows its own fixed text for a refused or failed save; the library's reason
    // goes to the log and beside that text on the page.
    store.SetFailureLog([&err](const std::string& message) { err << "tgedit: " << message << std::endl; });
    ClipServiceScope clipService(store);
    KXSetLanguage(m_options.language == "en" ? KXLANGUAGE_ENGLISH : KXLANGUAGE_CHINESE);

    desk::DeskUiDispatcher dispatcher;
    dispatcher.SetFailureLog(
        [&err](const std::string& what) { err << "tgedit: the desk's work failed: " << what << std::endl; });
    CTGClipAdjust clipAdjust;
    desk::DeskStoryBoard storyBoard;
    storyBoard.Act(server::events::StoryBoard::Action::OpenFrame);
    storyBoard.Act(server::events::StoryBoard::Action::CreateBoard);
    const std::unique_ptr<DeskEditModule> module = LoadModule(err);
    if (module)
        module->GiveClipAdjust(&clipAdjust);

    DeskAppHost host(m_library, store, clipAdjust, storyBoard, module.get());
    desk::DeskSession session(host);
    desk::AddHostControlKinds(session.Tree());
    session.Tree().Exclude(dispatcher.Window());
    session.InstallMessageBoxHook();

    server::DeskClipList clips(m_library);
    desk::DeskUiBackend backend(dispatcher, session, [&clips] { return clips.Clips(); });
    backend.SetClipsText([&clips](const server::DeskClipsQuery& query) { return clips.Text(query); });
    // Other workstations' saves and locks show on this desk soon after.
    desk::DeskLibraryPresence presence(m_library, [&backend] { backend.Republish(); });
    host.HearOthers(presence);
    desk::DeskEditingAnnouncer announcer(m_library);
    host.TellOthers(announcer);
    const auto watch =
        WatchLibrary(m_library, [&presence](const library::LibraryChange& change) { presence.Heard(change); });

    std::optional<server::DeskAddressFile> addressFile;
    const std::optional<server::DeskAddress> remembered = RememberedAddress(addressFile, err);
    std::optional<media::MediaJobQueue> mediaJobs;
    const server::DeskServerOptions serverOptions = ServerOptions(mediaJobs, err);
    std::unique_ptr<server::DeskServer> server;
    try {
        server = StartDeskServer(backend, serverOptions, remembered, err);
    } catch (const server::DeskServerError& e) {
        err << "tgedit: " << e.what() << "\n";
        return 1;
    }
    if (addressFile) {
        std::string why;
        if (!addressFile->Write({server->Port(), server->Key()}, why))
            err << "tgedit: cannot remember the address in " << addressFile->Path() << ": " << why
                << "; after a restart open the address printed then\n";
    }
    out << "TongGao desk on " << server->Address() << std::endl;

    // The stop comes on another thread; the server ends before the loop, so no request is
    // left waiting for a UI thread that has stopped.
    std::thread stopper([&] {
        waitForStop();
        backend.EndWaits();
        server->Stop();
        PostQuitMessage(0);
    });
    RunDeskLoop(err);
    stopper.join();
    return 0;
}

}  // namespace workstation::cli
