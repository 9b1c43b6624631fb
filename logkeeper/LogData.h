#pragma once

// One entry of a clip's shot log and the page's array of entries.

#include "platform/CArray.h"
#include "platform/CString.h"

// A passage of the clip: in and out point as frame counts, the soundbite
// text and the log note. A plain value: copying copies the four fields.
struct SLOGDATA {
    int nInPoint = 0;
    int nOutPoint = 0;
    CString strSoundBite;
    CString strLogNote;
};

// The entries in list order: entry i is row i of the log page's list. Only
// appended at the end, read by index, removed at an index or all at once.
using CLogDataArray = CArray<SLOGDATA, SLOGDATA&>;
