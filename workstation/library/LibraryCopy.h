#pragma once

// Copies a whole library into another, of either store: every clip with its attributes byte for
// byte, its revision, times and media file, the values its saves replaced, and the locks broken
// by hand. Edit locks are not copied (they belong to the sessions of the source), nor what is
// derived from clips: media jobs are queued anew as they are listed, and the search index is built
// again after the copy (tgedit copy-library does so).
//
// The source is read in one snapshot and the target written in one transaction, which is then
// read back and compared with the source, table by table, by a SHA-256 of every row in order;
// only a copy that compares equal is committed. On any failure the target is left as it was.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "workstation/library/LibraryStore.h"

namespace workstation::library {

struct LibraryCopyProgress {
    std::string table;  // "clip", "clip_attribute", ...
    std::int64_t done = 0;
    std::int64_t total = 0;
};

struct LibraryCopyOptions {
    bool replace = false;  // a target that holds clips loses them; otherwise it is refused
    std::function<void(const LibraryCopyProgress&)> onProgress;
};

struct CopiedTable {
    std::string table;
    std::int64_t rows = 0;
    std::string sha256;  // hex, of the rows in order, the same on both sides
};

class LibraryCopyError : public std::runtime_error {
public:
    enum class Kind {
        sameLibrary,     // the source and the target are one library
        targetNotEmpty,  // the target holds clips and replace was not asked for
        differs,         // the target read back is not the source
        storage,         // either store failed
    };
    LibraryCopyError(Kind kind, const std::string& message) : std::runtime_error(message), m_kind(kind) {}
    Kind GetKind() const { return m_kind; }

private:
    Kind m_kind;
};

// The tables copied, in the order copied. Throws LibraryCopyError; the target is then as it was.
std::vector<CopiedTable> CopyLibrary(LibraryStore& from, LibraryStore& to, const LibraryCopyOptions& options = {});

}  // namespace workstation::library
