#include "logkeeper/LogString.h"

#include "host/KXResData.h"
#include "host/KXVideoStandard.h"
#include "logkeeper/LogData.h"
#include "logkeeper/Timecode.h"
#include "platform/CArray.h"
#include "platform/CString.h"

void LogDataToStrings(const CLogDataArray& arrLogData, KX_VIDEO_STANDARD enumStandard, CStringArray& arrStrings) {
    arrStrings.RemoveAll();
    // The two texts are reused for every entry, so under a value that is no
    // known standard (which leaves a text as it is) they stay empty.
    CString strIn;
    CString strOut;
    for (int i = 0; i < arrLogData.GetSize(); ++i) {
        const SLOGDATA& entry = arrLogData[i];
        FramesToTimecode(enumStandard, static_cast<unsigned int>(entry.nInPoint), strIn);
        FramesToTimecode(enumStandard, static_cast<unsigned int>(entry.nOutPoint), strOut);
        arrStrings.Add(strIn);
        arrStrings.Add(strOut);
        arrStrings.Add(entry.strSoundBite);
        arrStrings.Add(entry.strLogNote);
    }
}

int LogEntryCount(int nStrings) {
    if (nStrings <= 0) return 0;
    const int nComplete = nStrings / KXLOG_STRINGS_PER_ENTRY;
    // A rest of one string is an in text without an out text: dropped.
    return nStrings % KXLOG_STRINGS_PER_ENTRY >= 2 ? nComplete + 1 : nComplete;
}

int DecodeLogStrings(const CStringArray& arrStrings, KX_VIDEO_STANDARD enumStandard, CLogDataArray& arrLogData) {
    const int n = arrStrings.GetSize();
    const int nEntries = LogEntryCount(n);
    for (int i = 0; i < nEntries; ++i) {
        const int k = i * KXLOG_STRINGS_PER_ENTRY;
        SLOGDATA entry;
        entry.nInPoint = TimecodeToFrames(arrStrings[k], enumStandard);
        entry.nOutPoint = TimecodeToFrames(arrStrings[k + 1], enumStandard);
        if (k + 2 < n) entry.strSoundBite = arrStrings[k + 2];
        if (k + 3 < n) entry.strLogNote = arrStrings[k + 3];
        arrLogData.Add(entry);
    }
    return nEntries;
}

CString FormatLogString(const CLogDataArray& arrLogData, KX_VIDEO_STANDARD enumStandard) {
    CStringArray arrStrings;
    LogDataToStrings(arrLogData, enumStandard, arrStrings);
    return KXEFormatContentString(arrStrings);
}

int ParseLogString(const CString& strText, KX_VIDEO_STANDARD enumStandard, CStringArray& arrStrings,
                   CLogDataArray& arrLogData) {
    CString strStored = strText;
    // Its result tells whether the text was damaged; the strings before the
    // damage are what the log holds either way.
    KXEParseContentString(strStored, arrStrings);
    return DecodeLogStrings(arrStrings, enumStandard, arrLogData);
}
