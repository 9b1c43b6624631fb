#pragma once
// The command line of tgedit.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "workstation/cli/TgEditMosOptions.h"

namespace workstation::cli {

enum class TgEditCommand {
    serve,
    clips,
    addClip,
    show,
    lock,
    search,
    reindex,
    exportLog,
    importLog,
    importMedia,
    jobs,
    history,
    restore,
    check,
    unlock,
    copyLibrary,
    mos
};

struct TgEditOptions {
    TgEditCommand command = TgEditCommand::serve;
    bool help = false;              // print the command's usage and stop
    std::filesystem::path library;  // empty: the default library
    bool create = false;            // make the library when the file does not exist
    int port = 0;                   // 0: any free port
    std::string language = "zh";
    std::filesystem::path webRoot;  // serve: the page's files from here, for developing them
    // add-clip
    std::string name;
    std::string length;  // frames or timecode
    std::uint32_t standard = 1;
    std::uint32_t channels = 2;
    std::uint32_t classes = 1;
    // show, lock, history, restore, unlock
    std::string clip;
    bool force = false;  // unlock: break the lock, not only name its holder
    // copy-library
    std::string copyFrom;
    std::string copyTo;
    bool replace = false;       // a target that holds clips loses them to the copy
    std::int64_t version = -1;  // restore: the revision to bring back
    bool json = false;          // show, search
    // search
    std::string query;
    // export, import
    std::string format;            // empty: from the file name on import
    std::filesystem::path output;  // export; empty: standard output
    bool byteOrderMark = false;    // export of tsv and csv
    std::filesystem::path file;    // import
    bool dryRun = false;           // import
    // import of media files
    std::vector<std::filesystem::path> files;
    bool standardGiven = false;  // --standard was given, instead of the file's rate
    // serve: where proxies, thumbnails and peaks are kept; mos: where it finds the proxies.
    // Empty: beside the library.
    std::filesystem::path mediaCache;
    // mos
    TgEditMosOptions mos;
};

struct TgEditArguments {
    std::optional<TgEditOptions> options;
    std::string error;  // when options is empty
};

TgEditArguments ParseTgEditArguments(const std::vector<std::string>& args);

std::string TgEditUsage(TgEditCommand command);

// $XDG_DATA_HOME/tgedit/library.db, else ~/.local/share/tgedit/library.db.
std::filesystem::path DefaultLibraryPath();

// Where the desk remembers each library's port and token between runs: $XDG_RUNTIME_DIR/tgedit,
// else a folder "desk" beside the default library.
std::filesystem::path DeskAddressFolder();

}  // namespace workstation::cli
