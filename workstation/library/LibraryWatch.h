#pragma once

// Hears of the changes other workstations (and this one) make to a library,
// so that a desk can show them soon after: on PostgreSQL by listening to the
// library's notifications on a connection of its own (PgLibraryListener), on
// an SQLite file by looking at the file's change mark twice a second.
//
// A change names the clips to read again, or everything: at the start, after
// a lost connection came back (notifications sent meanwhile are not sent
// again), after a burst of changes, and for any change of an SQLite file.
// It never carries the data itself; the handler reads what it needs. A watch that loses the
// library's server says so once (lost), and tries again by itself.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace workstation::library {

class LibraryStore;

struct LibraryChange {
    bool everything = false;
    std::vector<std::string> clips;  // canonical GUID texts, each once; empty when everything
    // The watch lost the library's server: nothing is heard until it is back, and then the
    // change is everything.
    bool lost = false;
};

using LibraryChangeHandler = std::function<void(const LibraryChange&)>;

class LibraryWatch {
public:
    virtual ~LibraryWatch() = default;
};

// Starts watching; the handler runs on the watch's own thread, one change at
// a time, until the watch is destroyed. The library must outlive the watch.
std::unique_ptr<LibraryWatch> WatchLibrary(const LibraryStore& library, LibraryChangeHandler onChange);

// The watch of a store that tells nothing by itself: it looks at the library's change mark
// twice a second and reports everything when it moved.
std::unique_ptr<LibraryWatch> WatchChangeMark(const LibraryStore& library, LibraryChangeHandler onChange);

}  // namespace workstation::library
