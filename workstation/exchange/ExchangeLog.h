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

// The story copy fields the newsroom formats carry; when is "YYYY-MM-DD HH:MM:SS" or empty.
struct StoryCopy {
    std::string guid;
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
};

struct Loss {
    LossKind kind;
    int entry = 0;  // 1-based entry of the log or of the file; 0 for the whole file
    std::string message;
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

}  // namespace workstation::exchange
