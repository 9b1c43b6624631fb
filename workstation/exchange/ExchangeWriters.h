#pragma once
// One writer per exchange format. Each gives the file's text and what of the log it could not
// carry; none fails on a log (a clip without a known video standard is refused before).

#include "workstation/exchange/ExchangeLog.h"

namespace workstation::exchange {

enum class EdlDialect {
    locator,  // "* LOC: timecode colour name" after each event, the note as "* COMMENT:"
    marker,   // "note |C:colour |M:name |D:duration" after each event
};

Exported WriteEdl(const ClipLog& clip, EdlDialect dialect);
Exported WriteFcpxml(const ClipLog& clip);
Exported WriteOtio(const ClipLog& clip);
Exported WriteSrt(const ClipLog& clip);
Exported WriteVtt(const ClipLog& clip);
Exported WriteTsv(const ClipLog& clip, bool byteOrderMark);
Exported WriteCsv(const ClipLog& clip, bool byteOrderMark);
Exported WriteNewsMl(const ClipLog& clip);
Exported WriteNinjs(const ClipLog& clip);

}  // namespace workstation::exchange
