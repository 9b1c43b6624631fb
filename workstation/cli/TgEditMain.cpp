// tgedit: the workstation that hosts the TongGao edit module. With no command it serves the desk
// on 127.0.0.1; the commands work on the media library directly.

#include "workstation/cli/DeskApp.h"
#include "workstation/cli/TgEditCommands.h"
#include "workstation/cli/TgEditCopyLibraryCommand.h"
#include "workstation/cli/TgEditExchangeCommands.h"
#include "workstation/cli/TgEditHistoryCommands.h"
#include "workstation/cli/TgEditMediaCommands.h"
#include "workstation/cli/TgEditMosCommand.h"
#include "workstation/cli/TgEditOptions.h"
#include "workstation/cli/TgEditSearchCommands.h"
#include "workstation/cli/TgEditUnlockCommand.h"
#include "workstation/library/ClipDocuments.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/library/postgres/PgLibraryStore.h"
#include "workstation/library/postgres/Postgres.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"
#include "workstation/search/PgSearchIndexer.h"
#include "workstation/search/SqliteSearchIndexer.h"

#include <bits/types/sigset_t.h>
#include <signal.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#ifndef TG_EDIT_MODULE
// The build may define the module's path. Without it the empty string lets EditModule compile, and
// only TGEDIT_MODULE can then name a module.
#define TG_EDIT_MODULE ""
#endif

namespace {

using namespace workstation;
using namespace workstation::cli;

constexpr int kExitFailed = 1;
// Status 2 is kept for arguments that cannot be parsed, so a script can tell them from a command
// that ran and failed.
constexpr int kExitUsage = 2;

// SIGINT and SIGTERM are blocked in every thread and taken synchronously, so a stop request is
// handled in ordinary code and never interrupts a save.
sigset_t StopSignals()
{
    // main blocks this set and WaitForStopSignal waits on it, so both must use the same one: a
    // signal that is waited for but not blocked would end the process by its default action.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

// Returns true once SIGINT or SIGTERM has been taken and false when the timeout passes without
// one.
bool WaitForStopSignal(std::chrono::milliseconds timeout)
{
    const sigset_t set = StopSignals();
    timespec wait{};
    // Splits the timeout because tv_nsec must stay below one billion: 2500 ms becomes 2 s and
    // 500,000,000 ns.
    wait.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    wait.tv_nsec = static_cast<long>(timeout.count() % 1000) * 1000000L;
    while (true) {
        // A taken signal is returned as its positive number and is no longer pending. On -1,
        // EAGAIN marks the end of the timeout.
        const int signal = sigtimedwait(&set, nullptr, &wait);
        if (signal > 0)
            return true;
        if (errno == EAGAIN)
            return false;
        // EINTR: another signal arrived; wait again.
    }
}

// Commands that only read open a library that cannot be written, read-only.
bool OnlyReads(TgEditCommand command)
{
    // A command missing from this list asks for a library it can write, so a new command gets the
    // stricter opening until it is added here.
    return command == TgEditCommand::clips || command == TgEditCommand::show || command == TgEditCommand::history ||
           command == TgEditCommand::check || command == TgEditCommand::exportLog || command == TgEditCommand::search;
}

// Returns null after printing the reason, so the caller only has to turn that into an exit status.
std::unique_ptr<library::LibraryStore> OpenPostgresLibrary(const TgEditOptions& options, bool create)
{
    try {
        library::LibraryOptions library;
        library.createIfMissing = create;
        // The indexer goes in with the options, so it is in place as the write observer from the
        // moment the store is opened.
        library.writeObserver = search::MakePgSearchIndexer();
        return std::make_unique<library::PgLibraryStore>(options.library.string(), library::DemoLibraryClips,
                                                         std::move(library));
    } catch (const library::LibraryError& e) {
        // Unlike the message for a library file, this one does not add the location: a PostgreSQL
        // connection text can hold a password.
        std::cerr << "tgedit: cannot open the media library: " << e.what() << "\n";
        // The hint appears only where --create could help; other failures to open would not be
        // cured by it.
        if (!create && e.GetKind() == library::LibraryError::Kind::invalidLocation)
            std::cerr << "(--create makes a new library there)\n";
        return nullptr;
    }
}

std::unique_ptr<library::LibraryStore> OpenLibrary(const TgEditOptions& options)
{
    // A library is made only where the user asked for one: by serving, or with --create.
    const bool create = options.create || options.command == TgEditCommand::serve;
    // Tested before the text is used as a path, since a connection text would otherwise be taken
    // for a file name.
    if (library::IsPostgresConnectionText(options.library.string()))
        return OpenPostgresLibrary(options, create);
    std::filesystem::path path = options.library;
    if (path.empty()) {
        path = DefaultLibraryPath();
        std::error_code ec;
        // Only the default folder is made, never one the user named. The error code is not looked
        // at here; the open below is what decides.
        if (create)
            std::filesystem::create_directories(path.parent_path(), ec);
    }
    try {
        library::LibraryOptions library;
        library.createIfMissing = create;
        // Giving --create rules out the read-only fallback, even for a command that only reads.
        library.allowReadOnly = OnlyReads(options.command) && !options.create;
        library.writeObserver = search::MakeSqliteSearchIndexer();
        auto opened =
            std::make_unique<library::SqliteLibraryStore>(path, library::DemoLibraryClips, std::move(library));
        if (!opened->UpgradeBackup().empty())
            std::cerr << "tgedit: upgraded the media library " << path << "; the file as it was is kept as "
                      << opened->UpgradeBackup() << "\n";
        if (opened->IsReadOnly())
            std::cerr << "tgedit: the media library " << path << " cannot be written; reading it only\n";
        return opened;
    } catch (const library::LibraryError& e) {
        std::cerr << "tgedit: cannot open the media library " << path << ": " << e.what() << "\n";
        // With a file already at the path, --create is not what is lacking, so the hint is left
        // out.
        if (!create && !std::filesystem::exists(path))
            std::cerr << "(--create makes a new library there)\n";
        return nullptr;
    }
}

std::filesystem::path EditModule()
{
    // The environment wins over the path compiled in, and a variable set to nothing counts as
    // unset.
    if (const char* module = std::getenv("TGEDIT_MODULE"); module && *module)
        return module;
    return TG_EDIT_MODULE;
}

int Serve(const TgEditOptions& options, library::LibraryStore& library)
{
    if (library.WasCreated())
        std::cout << "created the media library " << library.Path() << " with demo clips\n";
    DeskAppOptions desk;
    desk.port = options.port;
    desk.language = options.language;
    desk.webRoot = options.webRoot;
    desk.module = EditModule();
    desk.addressFolder = DeskAddressFolder();
    desk.mediaCache = options.mediaCache;
    DeskApp app(library, desk);
    const int status = app.Run(
        [] {
            // The callback returns only after a stop signal; an hour without one merely starts the
            // next wait.
            while (!WaitForStopSignal(std::chrono::hours(1))) {
            }
        },
        std::cout, std::cerr);
    if (status == 0)
        std::cout << "tgedit: stopped" << std::endl;
    return status;
}

int Run(const TgEditOptions& options)
{
    // Handled before OpenLibrary because a copy works between two libraries, while every command
    // below works on the one opened here.
    if (options.command == TgEditCommand::copyLibrary)
        return RunCopyLibraryCommand(options, std::cout, std::cerr);
    const auto library = OpenLibrary(options);
    if (!library)
        return kExitFailed;
    // The switch has no default, so a compiler that checks enum switches can point out a command
    // added without a case. copyLibrary is listed for that reason, though it was handled above.
    switch (options.command) {
    case TgEditCommand::serve: return Serve(options, *library);
    case TgEditCommand::clips: return RunClipsCommand(*library, options, std::cout);
    case TgEditCommand::addClip: return RunAddClipCommand(*library, options, std::cout, std::cerr);
    case TgEditCommand::show: return RunShowCommand(*library, options, std::cout, std::cerr);
    case TgEditCommand::lock:
        // WaitForStopSignal is handed in as a function, so the command can wait and still notice a
        // stop request without knowing about signals.
        return RunLockCommand(*library, options, std::chrono::seconds(5), WaitForStopSignal, std::cout, std::cerr);
    case TgEditCommand::search: return RunSearchCommand(*library, options, std::cout, std::cerr);
    case TgEditCommand::reindex: return RunReindexCommand(*library, std::cout, std::cerr);
    case TgEditCommand::exportLog: return RunExportCommand(*library, options, std::cout, std::cerr);
    case TgEditCommand::importLog: return RunImportLogCommand(*library, options, std::cout, std::cerr);
    case TgEditCommand::importMedia: return RunImportCommand(*library, options, std::cout, std::cerr);
    case TgEditCommand::jobs: return RunJobsCommand(*library, options, std::cout, std::cerr);
    case TgEditCommand::history: return RunHistoryCommand(*library, options, std::cout, std::cerr);
    case TgEditCommand::restore: return RunRestoreCommand(*library, options, std::cout, std::cerr);
    case TgEditCommand::check: return RunCheckCommand(*library, std::cout, std::cerr);
    case TgEditCommand::unlock: return RunUnlockCommand(*library, options, std::cout, std::cerr);
    case TgEditCommand::mos: return RunMosCommand(*library, options, WaitForStopSignal, std::cout, std::cerr);
    case TgEditCommand::copyLibrary: break;
    }
    // Reached only for a command value that no case above returns for.
    return kExitFailed;
}

}  // namespace

int main(int argc, char** argv)
{
    const sigset_t stop = StopSignals();
    // Must come before any thread is started: new threads inherit the mask, and a thread without
    // it could receive the signal and end the process in the middle of a save.
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    const std::vector<std::string> args(argv + 1, argv + argc);
    const TgEditArguments parsed = ParseTgEditArguments(args);
    if (!parsed.options) {
        std::cerr << "tgedit: " << parsed.error << "\n(tgedit --help shows the usage)\n";
        return kExitUsage;
    }
    // Help is answered before Run, so it works without opening or creating a library.
    if (parsed.options->help) {
        std::cout << TgEditUsage(parsed.options->command);
        return 0;
    }
    // The last stop for exceptions that a command lets through; without it they would terminate
    // the process with no exit status of its own.
    try {
        return Run(*parsed.options);
    } catch (const std::exception& e) {
        std::cerr << "tgedit: " << e.what() << "\n";
        return kExitFailed;
    }
}
