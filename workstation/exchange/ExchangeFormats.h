#pragma once
// The exchange formats by name, each with its writer and, for the shot-log formats, its reader.
// README.md beside this file tells what each format keeps of a log.

#include "workstation/exchange/ExchangeLog.h"

#include <string>
#include <string_view>
#include <vector>

namespace workstation::exchange {

struct WriteOptions {
    bool byteOrderMark = false;  // tsv and csv
};

// A format's writer gives the file's text and what of the log it could not carry; its reader
// takes the whole file and gives the entries, each lossy step reported (ExchangeReaders.h).
using FormatWriter = Exported (*)(const ClipLog& clip, const WriteOptions& options);
using FormatReader = Imported (*)(const ClipLog& clip, std::string_view file);

// One row of the table: adding a format is its row and its writer's and reader's files.
struct ExchangeFormat {
    ExchangeFormat(std::string id, std::string title, std::string extension, std::string mediaType, FormatWriter write,
                   FormatReader read, std::string nameSuffix = {});

    std::string id;         // the name a user gives: "edl", "fcpxml", ...
    std::string title;      // for menus
    std::string extension;  // ".edl"
    std::string mediaType;  // for a download
    // Before the extension of a download's name, for formats that share an extension, so that
    // both downloads of a clip keep their own file: "Harbour.loc.edl", "Harbour.markers.edl".
    std::string nameSuffix;
    FormatWriter write;  // never null
    FormatReader read;   // null for a format that is written only
    bool readable;       // read is set: a shot-log format that can be imported
};

// A download's file name: the clip's name, without what a file system or a header cannot
// hold, then the format's suffix and extension.
std::string DownloadFileName(const ExchangeFormat& format, const std::string& clipName);

const std::vector<ExchangeFormat>& ExchangeFormats();
const ExchangeFormat* FindExchangeFormat(std::string_view id);
// The readable format a file name's extension names, or nullptr.
const ExchangeFormat* FormatOfFileName(std::string_view fileName);

// error is set when the clip cannot be written (no known video standard).
Exported WriteFormat(const ExchangeFormat& format, const ClipLog& clip, const WriteOptions& options,
                     std::string& error);
Imported ReadFormat(const ExchangeFormat& format, const ClipLog& clip, std::string_view file);

}  // namespace workstation::exchange
