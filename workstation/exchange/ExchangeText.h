#pragma once
// Texts through formats that cannot hold all of them, each change reported; and the checks
// every reader makes of its input and of the entries it found.

#include "workstation/exchange/ExchangeLog.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace workstation::exchange {

// Which text of an entry, for the messages.
std::string TextName(int entry, const char* field);

// Line breaks (and, with tabs, tab characters) become spaces.
std::string OneLine(std::string_view text, bool tabs, int entry, const char* field, std::vector<Loss>& losses);

// A text of several lines in a block that ends at an empty line: empty lines are left out, and
// carriage returns, which readers take for line ends, are dropped.
std::string NoBlankLines(std::string_view text, int entry, const char* field, std::vector<Loss>& losses);

// Character data or an attribute value of XML 1.0; in attributes line breaks and tabs are
// written as references so that they survive attribute normalisation. Control characters XML
// cannot hold are dropped.
std::string XmlText(std::string_view text, bool attribute, int entry, const char* field, std::vector<Loss>& losses);

// Replaces every occurrence of what by with.
std::string ReplaceAll(std::string text, std::string_view what, std::string_view with);

// An entry as a reader found it, before the checks against the clip.
struct FoundEntry {
    std::int64_t in = 0;
    std::int64_t out = 0;
    std::string soundBite;
    std::string logNote;
    std::string where;  // "line 12", "marker 3"
};

// The text without a UTF-8 byte order mark; error set when the text is no UTF-8 (naming the
// line) or is UTF-16.
std::string_view TextBody(std::string_view file, std::string& error);

// The lines of a text, without their line ends (LF or CR LF).
std::vector<std::string_view> Lines(std::string_view text);

// The entries that fit the clip; those that do not are left out and reported.
// A reel name as an EDL's reel field holds it: at most eight letters, digits or '_'; other
// characters become '_'. "AX" for none. A change is reported in losses when they are given.
std::string EdlReelName(const std::string& reel, std::vector<Loss>* losses);

// Source times of an editor's file (start timecode + frames) as the clip's frames. A file whose
// every time lies before the clip's start counts from the clip's first frame (written before the
// clip had a start timecode) and is read so, as one line says; otherwise a time before the start
// is reported and lies before the clip.
void SourceToClipFrames(const ClipLog& clip, std::vector<FoundEntry>& found, std::vector<Loss>& losses);

Imported CheckedEntries(const ClipLog& clip, std::vector<FoundEntry> found, std::vector<Loss> losses);

std::string Trim(std::string_view text);

}  // namespace workstation::exchange
