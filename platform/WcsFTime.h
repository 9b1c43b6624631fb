#pragma once

// wcsftime for UTF-16 text: formats a calendar record with a pattern into a
// caller's buffer.
//
// Specifiers: %Y year in full, %y year of the century (2 digits), %m month,
// %d day, %H hour 00-23, %I hour 01-12, %M minute, %S second, %j day of the
// year (3 digits), %p AM/PM, %a %A weekday and %b %B month names (short and
// full), %n line break, %t tab, %% a percent sign. Names are the C locale's
// English ones. Any other specifier is copied as it stands.
//
// Returns the number of characters written, without the terminator, when
// they and the terminator fit into nMaxSize characters; otherwise 0, with
// the buffer holding the empty text (when nMaxSize is at least 1).

#include <cstddef>
#include <ctime>

#include "platform/Export.h"
#include "platform/WinTypes.h"

PLATFORM_API size_t WcsFTime(WCHAR* pszBuffer, size_t nMaxSize, LPCWSTR pszFormat, const struct tm* ptm);
