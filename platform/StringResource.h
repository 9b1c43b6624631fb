#pragma once

// String resources of the loaded modules. A module (or the host) registers
// its string table when it is loaded and removes it when it is unloaded;
// lookups search the registered tables, the most recently registered first.

#include "platform/CString.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"

struct SStringResource {
    UINT nID;
    LPCWSTR pszText;
};

// Registers a table of nCount strings that stays valid until it is
// unregistered (typically a static array of the module).
PLATFORM_API void AfxRegisterStringTable(const SStringResource* pTable, int nCount);
PLATFORM_API void AfxUnregisterStringTable(const SStringResource* pTable);

// The text of string resource nID; FALSE, with strOut unchanged, when no
// registered table has it.
PLATFORM_API BOOL AfxLoadStringResource(UINT nID, CString& strOut);
