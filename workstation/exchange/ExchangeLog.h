#pragma once
// A clip's shot log and story copy as the exchange formats see them, and what a writer or a
// reader could not carry across.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace workstation::exchange {

// One log entry: frames counted from the clip's first frame, texts in UTF-8.
struct Entry {
    int in = 0;
    int out = 0;
    std::string soundBite;
    std::string logNote;

    bool operator==(const Entry&) const = default;
};

// The story copy fields the newsroom formats carry; created (the story's creation time) and when
// (the event's) are "YYYY-MM-DD HH:MM:SS" or empty.
struct StoryCopy {
    std::string guid;
    std::string created;
    std::string title;
    std::string taskId;
    std::string producer;
    std::string reporter;
    std::string column;
    std::string when;
    std::string where;
    std::string who;
    std::string what;
    std::string why;
};

struct ClipLog {
    std::string guid;
    std::string name;
    std::uint32_t standard = 0;
    std::uint32_t lengthFrames = 0;  // 0: not known, no range check
    std::int64_t savedMs = 0;        // when the clip's revision was saved (Unix ms); 0: not known
    // The source timecode of the clip's first frame as a frame count under its standard, when
    // the media file's start timecode applies; the editors' formats carry source times from it.
    std::optional<std::int64_t> sourceStart;
    std::string reel;  // the media file's reel or tape name; empty: none
    std::optional<StoryCopy> story;
    std::vector<Entry> entries;
};

enum class LossKind {
    newlineFlattened,   // a line break became a space
    tabFlattened,       // a tab became a space
    blankLineDropped,   // an empty line inside a text the format ends at blank lines
    characterReplaced,  // a character the format reserves ('|' in an EDL marker, "-->" in a note)
    characterDropped,   // a control character XML cannot hold
    noteDropped,        // the format has no place for the log note
    entryDropped,       // the entry has nothing the format carries (no soundbite in subtitles)
    durationLost,       // out before in: written with no duration
    reordered,          // starts before an earlier entry; the format keeps cues in time order
    skippedLabel,       // a drop-frame label the clip's timecode skips
    frameBeyondRate,    // a frame field at or above the frames per second
    semicolonNonDrop,   // a drop-frame label on a non-drop clip
    rateDiffers,        // the file's frame rate or counting is not the clip's
    notOnFrame,         // a time between two frames, rounded to the nearer one
    outsideClip,        // an entry before frame 0 or past the clip's end, left out
    outBeforeIn,        // an entry that ends before it starts, left out
    trimmedToClip,      // an entry that runs over the clip's start or end, cut at it
    fieldNotCarried,    // a story copy field the format has no property of that meaning for
    beforeSourceStart,  // a file's source time before the clip's start timecode
    reelShortened,      // a reel name the format cannot hold as it is
    reelDiffers,        // a file's events name another reel than the clip's
};

struct Loss {
    LossKind kind;
    int entry = 0;  // 1-based entry of the log or of the file; 0 for the whole file
    std::string message;
    std::string field;  // which text: "soundbite", "log note", "why", ...; empty for a whole entry
};

struct Exported {
    std::string text;
    std::vector<Loss> losses;
};

struct Imported {
    std::vector<Entry> entries;
    std::vector<Loss> losses;
    std::string error;  // a malformed file: nothing is added
    bool Ok() const { return error.empty(); }
};

const char* LossKindName(LossKind kind);
// The kind as a stable identifier ("newlineFlattened"), for a page that words it in its language.
const char* LossKindId(LossKind kind);

}  // namespace workstation::exchange
