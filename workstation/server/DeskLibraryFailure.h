#pragma once
// How the desk answers a request that the media library failed: the library's own reason, with
// a status by its kind (503 while the library cannot be reached or read, 500 for what it holds
// that cannot be read), never a crash of the desk nor a "not found" for a clip that may well be
// there. The page words it in its own language from "libraryFailure".
//   {"error": "the media library failed: REASON", "libraryFailure": REASON}

#include "workstation/library/LibraryStore.h"
#include "workstation/server/DeskBackend.h"

#include <nlohmann/json.hpp>

namespace workstation::server {

int LibraryFailureStatus(const library::LibraryError& error);
nlohmann::json LibraryFailureBody(const library::LibraryError& error);
EventResult LibraryFailureAnswer(const library::LibraryError& error);

}  // namespace workstation::server
