#pragma once

// Frame counts and their timecode texts under the host's video standard.
//
// A timecode text is hours, minutes, seconds and frames, each at least two
// digits: "HH:MM:SS:FF", or "HH:MM:SS;FF" in the drop-frame families, where
// the labels of the first frames of every minute but each tenth are left out.
// Hours are not wrapped at 24, so a count of 100 hours or more takes more
// than two hour digits.
//
// Both functions are pure; callers pass the host's current standard.

#include "host/KXVideoStandard.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"

// Replaces strTimecode with the text of nFrames under enumStandard. Under a
// value that is no known standard, strTimecode is left as it is.
void FramesToTimecode(KX_VIDEO_STANDARD enumStandard, unsigned int nFrames, CString& strTimecode);

// The frame count of a timecode text under enumStandard; 0 under a value
// that is no known standard.
//
// A text of exactly 11 characters is read by fixed positions: hours from
// characters 0-1, minutes 3-4, seconds 6-7, frames 9-10, each field as
// 10 * (first - '0') + (second - '0') whatever the characters are; the
// characters at 2, 5 and 8 are not looked at.
//
// A longer text whose hours take more than two leading digits, followed by a
// separator and at least eight more characters, has its hour field read up
// to that separator and the other fields at the same places after it, so
// the text of any 32-bit count reads back as that count (as a signed value:
// the text of 4294967295 gives -1). Any other longer text is read by the
// fixed positions.
//
// A text shorter than 11 characters, or a null pointer, holds no timecode and
// gives 0.
//
// The count is taken modulo 2^32, so texts with fields out of range give a
// defined value.
int TimecodeToFrames(LPCWSTR pszTimecode, KX_VIDEO_STANDARD enumStandard);
