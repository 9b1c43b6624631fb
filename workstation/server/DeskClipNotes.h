#pragma once
// What the newsroom's running orders say of a clip, as keys of its row in the desk's clip list:
//   "uses": [{"ro", "story", "start", "duration", "range"}]  each item that plays the clip: the
//            running order's and the story's slugs, the passage in frames of the clip and as
//            the clip's timecodes "HH:MM:SS:FF-HH:MM:SS:FF" (a passage without a duration runs
//            to the clip's end; without a start there is none)
//   "kept":  [{"ro", "story", "field", "clip", "sent"}]  each story field a story sent found
//            already filled and kept, with the clip's text and the story's
// Neither key is written for a clip no running order names.

#include "workstation/library/LibraryStore.h"
#include "workstation/mos/MosRundownStore.h"
#include "workstation/text/JsonText.h"

namespace workstation::server {

void WriteClipNotes(text::JsonText& out, const library::ClipInfo& clip, const mos::ClipRundownNotes& notes);

}  // namespace workstation::server
