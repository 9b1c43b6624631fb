/*
 * Keeps one list of string tables for all callers and looks text up in it by id. Registering
 * appends a table's address and count, unregistering drops its entries, and a lookup walks the
 * list backwards. All three hold the same mutex, so the list cannot change in the middle of a
 * search.
 */
#include "platform/StringResource.h"

#include "platform/CString.h"
#include "platform/WinTypes.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

struct STable {
    const SStringResource* pTable;
    int nCount;
};

std::mutex& TablesMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<STable>& Tables() {
    static std::vector<STable> tables;
    return tables;
}

}  // namespace

void AfxRegisterStringTable(const SStringResource* pTable, int nCount) {
    if (!pTable || nCount <= 0) return;
    std::lock_guard<std::mutex> lock(TablesMutex());
    Tables().push_back({pTable, nCount});
}

void AfxUnregisterStringTable(const SStringResource* pTable) {
    std::lock_guard<std::mutex> lock(TablesMutex());
    auto& tables = Tables();
    // A table that was registered twice loses both entries here.
    tables.erase(std::remove_if(tables.begin(), tables.end(), [&](const STable& t) { return t.pTable == pTable; }),
                 tables.end());
}

BOOL AfxLoadStringResource(UINT nID, CString& strOut) {
    std::lock_guard<std::mutex> lock(TablesMutex());
    const auto& tables = Tables();
    for (auto it = tables.rbegin(); it != tables.rend(); ++it) {
        for (int i = 0; i < it->nCount; ++i) {
            // An entry with null text counts as absent, so the search goes on, if need be into
            // older tables.
            if (it->pTable[i].nID == nID && it->pTable[i].pszText) {
                strOut = it->pTable[i].pszText;
                return TRUE;
            }
        }
    }
    return FALSE;
}
