#pragma once

// The log attribute string of a clip: four strings per log entry (in point
// text, out point text, soundbite text, log note) in entry order, joined into
// one text by the host's content string.
//
// The in and out texts are the entries' frame counts as timecodes under the
// video standard the caller passes (the host's current one). Under a value
// that is no known standard they stay empty.
//
// Decoding takes the strings four at a time. A last group of one string (an
// in text without an out text) is dropped: no writer makes one, and an entry
// without an out point is no passage. A last group of two or three strings
// gives an entry whose missing texts are empty. Nothing past the string array
// is read, however damaged or short it is.

#include "host/KXVideoStandard.h"
#include "logkeeper/LogData.h"
#include "platform/CArray.h"
#include "platform/CString.h"

// The log attribute key on a clip's resource item.
#define KXLOG_ATTRIBUTE_KEY u"9F3EABF9-D67A-4B89-9678-416DE39BF8D3"

// Strings per entry in the attribute's string array.
constexpr int KXLOG_STRINGS_PER_ENTRY = 4;

// Fills arrStrings (emptied first) with the four strings of every entry.
void LogDataToStrings(const CLogDataArray& arrLogData, KX_VIDEO_STANDARD enumStandard, CStringArray& arrStrings);

// The number of entries that DecodeLogStrings makes of nStrings strings.
int LogEntryCount(int nStrings);

// Appends the entries of the string array to arrLogData; entry k of those
// appended comes from strings 4k to 4k + 3, whose first two are the stored in
// and out texts. Returns the number of entries appended.
int DecodeLogStrings(const CStringArray& arrStrings, KX_VIDEO_STANDARD enumStandard, CLogDataArray& arrLogData);

// The whole attribute text of the entries, and back: the strings of the text
// (in arrStrings) and their entries appended to arrLogData. Entry count as
// DecodeLogStrings.
CString FormatLogString(const CLogDataArray& arrLogData, KX_VIDEO_STANDARD enumStandard);
int ParseLogString(const CString& strText, KX_VIDEO_STANDARD enumStandard, CStringArray& arrStrings,
                   CLogDataArray& arrLogData);
