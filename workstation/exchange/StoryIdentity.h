#pragma once
// What the newsroom formats name a story by and date it with. A newsroom system merges items of
// one ID, so no story goes out under the nil GUID that an empty record holds.

#include "workstation/exchange/ExchangeLog.h"

#include <cstdint>
#include <string>

namespace workstation::exchange {

// The story's GUID; the clip's when the story has none or the nil GUID.
std::string StoryGuid(const ClipLog& clip);

// "2024-06-12 09:00:00" as an XML date-time without a zone, as the record keeps it;
// empty for any other text.
std::string LocalDateTime(const std::string& recordDate);

// A wall-clock time (Unix ms) as an XML date-time in UTC: "2024-06-12T01:00:00Z".
std::string UtcDateTime(std::int64_t ms);

// When this version of the story was made: the save of the clip's revision, else (a log not
// read from a library) the story's creation, else now; in UTC where the time's zone is known.
std::string VersionCreated(const ClipLog& clip);

}  // namespace workstation::exchange
