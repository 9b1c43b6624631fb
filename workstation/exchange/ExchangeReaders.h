#pragma once
// One reader per shot-log format. A reader takes the whole file and the clip it is read for,
// and gives the entries as the clip's log would hold them, each lossy step reported; a
// malformed file gives an error naming the line or element, and no entries.

#include "workstation/exchange/ExchangeLog.h"

#include <string_view>

namespace workstation::exchange {

Imported ReadEdl(const ClipLog& clip, std::string_view file);  // both dialects
Imported ReadFcpxml(const ClipLog& clip, std::string_view file);
Imported ReadOtio(const ClipLog& clip, std::string_view file);
Imported ReadSrt(const ClipLog& clip, std::string_view file);
Imported ReadVtt(const ClipLog& clip, std::string_view file);
Imported ReadTsv(const ClipLog& clip, std::string_view file);
Imported ReadCsv(const ClipLog& clip, std::string_view file);

}  // namespace workstation::exchange
