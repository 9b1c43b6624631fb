#pragma once
// The exchange formats by name: what each keeps of a log, its writer and, for the shot-log
// formats, its reader. README.md beside this file has the same table for people.

#include "workstation/exchange/ExchangeLog.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace workstation::exchange {

struct ExchangeFormat {
    std::string id;         // the name a user gives: "edl", "fcpxml", ...
    std::string title;      // for menus
    std::string extension;  // ".edl"
    std::string mediaType;  // for a download
    bool readable = false;  // a shot-log format that can be imported
    bool keepsOut = false;
    bool keepsSoundBite = false;
    bool keepsNote = false;
    bool keepsLineBreaks = false;
    bool keepsStory = false;
    bool keepsEntriesWithoutSoundBite = false;
};

const std::vector<ExchangeFormat>& ExchangeFormats();
const ExchangeFormat* FindExchangeFormat(std::string_view id);
// The readable format a file name's extension names, or nullptr.
const ExchangeFormat* FormatOfFileName(std::string_view fileName);

struct WriteOptions {
    bool byteOrderMark = false;  // tsv and csv
};

// error is set when the clip cannot be written (no known video standard).
Exported WriteFormat(const ExchangeFormat& format, const ClipLog& clip,
                     const WriteOptions& options, std::string& error);
Imported ReadFormat(const ExchangeFormat& format, const ClipLog& clip, std::string_view file);

}  // namespace workstation::exchange
