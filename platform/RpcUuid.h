#pragma once

// The RPC run time's GUID text: 36 characters, 8-4-4-4-12 hexadecimal digits
// joined by hyphens, without braces.

#include "platform/Export.h"
#include "platform/WinTypes.h"

using RPC_WSTR = WCHAR*;

#ifndef RPC_S_INVALID_ARG
#define RPC_S_INVALID_ARG 87
#endif

// Writes the lower-case text of *pUuid into a string allocated here, which
// the caller frees with RpcStringFreeW. A null pUuid gives the nil GUID's
// text; a null pStringUuid is RPC_S_INVALID_ARG.
PLATFORM_API RPC_STATUS UuidToStringW(const UUID* pUuid, RPC_WSTR* pStringUuid);

// Reads exactly the 36-character form, digits in either case; anything else
// (braces, blanks, other lengths) is RPC_S_INVALID_STRING_UUID and leaves
// *pUuid untouched. A null text gives the nil GUID.
PLATFORM_API RPC_STATUS UuidFromStringW(const WCHAR* pszStringUuid, UUID* pUuid);

// Frees a string from UuidToStringW and sets *pString to null; a null string
// is fine.
PLATFORM_API RPC_STATUS RpcStringFreeW(RPC_WSTR* pString);
