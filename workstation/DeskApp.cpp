/*
 * Runs the desk on the calling thread: Run builds the objects the UI needs as locals, links them
 * through raw pointers and callbacks, starts the server and then stays in the message loop until
 * the quit message. The backend joins the server to the dispatcher, the session and the clip list.
 * Because the links do not own anything, the order of the locals matters: what is declared later
 * is destroyed first, while the objects it points to still exist.
 */
#include "workstation/DeskApp.h"

#include "host/KXCommonFun.h"
#include "host/KXNleEInterface.h"
#include "host/KXTranslate.h"
#include "platform/MessageQueue.h"
#include "workstation/DeskClipList.h"
#include "workstation/DeskEditModule.h"
#include "workstation/DeskHostControls.h"
#include "workstation/DeskServer.h"
#include "workstation/DeskSession.h"
#include "workstation/DeskStoryBoard.h"
#include "workstation/DeskUiBackend.h"
#include "workstation/DeskUiDispatcher.h"
#include "workstation/MediaLibraryClipStore.h"

#include <memory>
#include <ostream>
#include <thread>

namespace workstation {

using NLE_KXIMPORTCLASS::CKXNleClip;
using NLE_KXIMPORTCLASS::g_KXNleEInterface;

namespace {

// The host clip service answers from the library while the desk runs.
class ClipServiceScope {
public:
    explicit ClipServiceScope(MediaLibraryClipStore& store) { g_KXNleEInterface.SetClipStore(&store); }
    ~ClipServiceScope()
    {
        // The global interface outlives Run, so it must drop its pointer to the store, a local
        // declared before this scope and still alive here.
        g_KXNleEInterface.SetClipStore(nullptr);
        g_KXNleEInterface.ReleaseClipObjects();
    }
};

CKXNleClip* FetchClip(const GUID& guid)
{
    CKXNleClip* pClip = nullptr;
    // Any status but S_OK counts as no clip, so a caller need only test the pointer.
    if (g_KXNleEInterface.GetClip(guid, &pClip, 1, 0, 0, 0) != S_OK)
        return nullptr;
    return pClip;
}

}  // namespace

DeskApp::DeskApp(MediaLibrary& library, DeskAppOptions options)
    : m_library(library), m_options(std::move(options))
{
}

int DeskApp::Run(const std::function<void()>& waitForStop, std::ostream& out, std::ostream& err)
{
    MediaLibraryClipStore store(m_library);
    ClipServiceScope clipService(store);
    // Only the exact text "en" selects English; any other value, the empty one included, gives
    // Chinese.
    KXSetLanguage(m_options.language == "en" ? KXLANGUAGE_ENGLISH : KXLANGUAGE_CHINESE);

    DeskUiDispatcher dispatcher;
    CTGClipAdjust clipAdjust;
    DeskStoryBoard storyBoard;
    storyBoard.Act("openFrame");
    storyBoard.Act("createBoard");

    DeskSession session;
    AddHostControlKinds(session.Tree());
    session.Tree().Exclude(dispatcher.Window());
    session.SetClipAdjust(&clipAdjust);
    session.SetStoryBoard(&storyBoard);
    session.SetClipFetcher(FetchClip);

    // Declared after clipAdjust, so the module's window goes before the object it was given.
    std::unique_ptr<DeskEditModule> module;
    if (!m_options.module.empty()) {
        std::string error;
        module = DeskEditModule::Load(m_options.module, error);
        // A failed load is not fatal: module stays null, the block below is skipped and the server
        // still starts.
        if (!module)
            err << "tgedit: " << error << "; the desk shows no edit window\n";
    }
    if (module) {
        module->GiveClipAdjust(&clipAdjust);
        const HWND hEditWnd = module->Window();
        session.SetEditWindow(hEditWnd);
        session.SetLogReader([hEditWnd] { return ReadLogEntries(hEditWnd); });
        // The hook takes a plain pointer because std::function needs a copyable callable, which a
        // captured unique_ptr would prevent.
        DeskEditModule* pModule = module.get();
        session.SetShowHook([pModule, hEditWnd, &clipAdjust](HWND hShown) {
            if (hShown == hEditWnd)
                pModule->GiveClipAdjust(&clipAdjust);
        });
    }
    session.InstallMessageBoxHook();

    DeskClipList clips(m_library.Path());
    DeskUiBackend backend(dispatcher, session, [&clips] { return clips.Clips(); });
    DeskServerOptions serverOptions;
    serverOptions.port = m_options.port;
    serverOptions.webRoot = m_options.webRoot;
    DeskServer server(backend, serverOptions);
    try {
        server.Start();
    } catch (const DeskServerError& e) {
        err << "tgedit: " << e.what() << "\n";
        // The stopper thread does not exist yet, so there is nothing to join on this path.
        return 1;
    }
    out << "TongGao desk on " << server.Address() << std::endl;

    // The stop comes on another thread; the server ends before the loop, so no request is
    // left waiting for a UI thread that has stopped.
    std::thread stopper([&] {
        waitForStop();
        server.Stop();
        PostQuitMessage(0);
    });
    AfxRunMessageLoop();
    // The thread uses locals of Run by reference, and destroying a std::thread that is still
    // joinable would terminate the program.
    stopper.join();
    return 0;
}

}  // namespace workstation
