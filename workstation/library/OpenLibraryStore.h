#pragma once

// Opens the library a user names: a PostgreSQL connection string or URI
// ("postgresql://...", "host=... dbname=...") opens the store on that
// server, anything else is the path of an SQLite library file.

#include <memory>
#include <string>

#include "workstation/library/LibraryStore.h"

namespace workstation::library {

// Throws LibraryError.
std::unique_ptr<LibraryStore> OpenLibraryStore(const std::string& location, const DemoSeed& seed = {},
                                               LibraryOptions options = {});

}  // namespace workstation::library
