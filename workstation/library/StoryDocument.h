#pragma once

// The TongGao document the library gives a clip it adds without one. The host owns the clips it
// imports: a clip must carry its own story identity from the start, otherwise the edit module
// fills its empty record (the nil GUID, 2007-07-23) on the first save, and every such story
// reaches a newsroom system under one and the same ID.

#include <cstdint>
#include <string>
#include <vector>

#include "workstation/library/LibraryStore.h"

namespace workstation::library {

// A document with a new story GUID and the creation time createdMs (wall clock, written in
// local time as the edit module's date fields are); empty when the XML component cannot
// build one.
std::u16string NewStoryDocument(std::int64_t createdMs);

// The attributes, with a new story document added when they hold no basic-info attribute; a
// document given with the clip is kept as it is.
std::vector<ClipAttribute> WithStoryDocument(const std::vector<ClipAttribute>& attributes, std::int64_t createdMs);

}  // namespace workstation::library
