#pragma once
// Running orders as the newsroom system sends them: stories in order, each with its items, an
// item naming the object (clip) it plays and its passage. Read from roCreate and roReplace, and
// changed by roElementAction's inserts, replaces, moves, swaps and deletes, all or nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "workstation/mos/MosXml.h"

namespace workstation::mos {

struct RundownItem {
    std::string id;
    std::string objId;  // the clip's GUID when the item is one of this device's
    std::string mosId;  // whose object it is
    std::string slug;
    std::optional<std::int64_t> edStart;  // frames
    std::optional<std::int64_t> edDur;
};

struct RundownStory {
    std::string id;
    std::string slug;
    std::string num;
    std::vector<RundownItem> items;
};

struct Rundown {
    std::string id;
    std::string slug;
    std::string air;  // READY, NOT READY, or empty before any roReadyToAir
    std::vector<RundownStory> stories;
};

// The running order of a roCreate or roReplace; error set when it cannot be one (no roID,
// a story or item without its ID or twice in it, an editorial time that is no number).
std::optional<Rundown> ReadRundown(const MosElement& message, std::string& error);

// Applies a roElementAction to the running order; false, with the reason, when it names a story
// or item the running order lacks, or is not an action this reads. The running order is then
// as it was.
bool ApplyElementAction(Rundown& rundown, const MosElement& action, std::string& error);

}  // namespace workstation::mos
