#pragma once
// The shape of every event the page may post: which types exist, which fields each needs, and
// the JSON type and range of each field. Checked before anything reaches the UI thread, so a
// bad event changes nothing; what passes becomes the typed event of DeskEvents.h.
// The page protocol (events, state, answers): docs/desk-protocol.md.

#include "workstation/server/DeskEvents.h"

#include <nlohmann/json.hpp>

#include <string>
#include <variant>

namespace workstation::server {

struct SchemaError {
    std::string error;
};

// The checked event, or the reason it was refused (answered as 422).
std::variant<DeskEvent, SchemaError> ValidateDeskEvent(const nlohmann::json& body);

}  // namespace workstation::server
