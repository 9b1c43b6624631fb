#pragma once
// The shape of every event the page may post: which types exist, which fields each needs, and
// the JSON type and range of each field. Checked before anything reaches the UI thread, so a
// bad event changes nothing.
//
// Any event may also name what it was made against (DeskSession.h says what the desk does with
// them): "since" (the desk revision the page had drawn), "desk" (the run of tgedit it was drawn
// from), "loaded" (the clip the edit window showed, GUID text or "" for none), and a text event
// "was" (the box's text the typing started from).

#include "workstation/server/DeskBackend.h"

#include <nlohmann/json.hpp>

#include <string>
#include <variant>

namespace workstation {

struct SchemaError {
    std::string error;
};

// The checked event, or the reason it was refused (answered as 422).
std::variant<DeskEvent, SchemaError> ValidateDeskEvent(const nlohmann::json& body);

}  // namespace workstation
