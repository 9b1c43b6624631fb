#pragma once
// What the edit module stores on a clip, read the way the host shows it: the TongGao record
// from the basic-info attribute and the log entries from the log attribute. Also the demo
// library's clips with real documents on the news clip.

#include "tonggao/TongGaoData.h"
#include "workstation/library/LibraryStore.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace workstation::library {

struct LogLine {
    std::string inText;  // as stored
    std::string outText;
    int inFrames = 0;  // under the clip's standard
    int outFrames = 0;
    std::string soundBite;
    std::string logNote;
};

struct ClipDocuments {
    bool hasTongGao = false;       // a basic-info attribute is stored
    bool tongGaoReadable = false;  // ... and it is a TongGao document
    TongGaoData tongGao;
    bool hasLog = false;
    bool logDamaged = false;  // the content string was cut short or broken
    std::vector<LogLine> log;
};

// Log timecodes are read under the clip's own standard.
ClipDocuments ReadClipDocuments(const ClipAttributes& attributes, std::uint32_t standard);

// The record's fields by their XML names, as text, in document order.
std::vector<std::pair<std::string, std::string>> TongGaoFieldTexts(const TongGaoData& data);

nlohmann::json ClipDocumentsJson(const ClipDocuments& documents);

// The demo clips, the news clip with a TongGao document and a log of several entries.
std::vector<ClipRecord> DemoLibraryClips();

}  // namespace workstation::library
