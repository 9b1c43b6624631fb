#pragma once
// The exchange formats on the library's clips: a clip's log and story copy as the formats see
// them, and imported entries added to the clip's stored log the way the log page saves it.

#include "workstation/exchange/ExchangeLog.h"
#include "workstation/library/ClipDocuments.h"
#include "workstation/library/LibraryStore.h"

#include <cstdint>
#include <string>
#include <vector>

namespace workstation::exchange {

// The clip's entries as their frames under the clip's standard.
ClipLog ClipLogOf(const library::ClipInfo& clip, const library::ClipDocuments& documents);
// ... with the time the save of the clip's revision was made.
ClipLog ReadClipLog(const library::LibraryStore& library, const library::ClipInfo& clip);
// When the save that made the clip's revision was made (Unix ms); for a clip never saved, when
// it was added.
std::int64_t SavedMs(const library::LibraryStore& library, const library::ClipInfo& clip);

// The log string with the entries after the stored ones: the stored strings are kept as they
// are and each new entry adds its in and out labels, soundbite and note. error is set (and the
// text empty) when the stored log is damaged, so that nothing of it would be lost.
std::u16string AppendedLogString(const std::u16string& stored, std::uint32_t standard,
                                 const std::vector<Entry>& entries, std::string& error);

// Adds the entries to the clip's log in one save under the clip's right to update, taken for
// the save and given back after it unless this library already held it.
library::SaveResult AppendToClipLog(library::LibraryStore& library, const library::ClipInfo& clip,
                                    const std::vector<Entry>& entries);

}  // namespace workstation::exchange
