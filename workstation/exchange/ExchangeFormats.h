#pragma once
// The exchange formats by name, with their writer and, for the shot-log formats, their reader.
// README.md beside this file tells what each format keeps of a log.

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
    // Before the extension of a download's name, for formats that share an extension, so that
    // both downloads of a clip keep their own file: "Harbour.loc.edl", "Harbour.markers.edl".
    std::string nameSuffix;
};

// A download's file name: the clip's name, without what a file system or a header cannot
// hold, then the format's suffix and extension.
std::string DownloadFileName(const ExchangeFormat& format, const std::string& clipName);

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
