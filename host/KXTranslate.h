#pragma once

// The host's translation: display texts for text keys ("IDS_..."), from a
// table shipped with the host in Chinese and English. Chinese is the default
// language. An unknown key gives the key itself.

#include <functional>

#include "platform/CString.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"

enum KX_LANGUAGE : int {
    KXLANGUAGE_CHINESE = 0,
    KXLANGUAGE_ENGLISH = 1,
};

// The display text of the key in the current language. The group number
// (2008 for message texts, 0 for labels) and the last argument are accepted
// and not used: the table has one text per key and language.
HOST_API CString KXTranslate(CString strKey, DWORD dwGroup, int nFlags);

HOST_API void KXSetLanguage(KX_LANGUAGE enumLanguage);
HOST_API KX_LANGUAGE KXGetLanguage();

// Whether the table has a text for the key.
HOST_API bool KXHasTranslation(const CString& strKey);

// Sees every lookup (the key, the group number and the last argument) before
// the text is looked up, so that a test can check what a module asks for.
// An empty hook removes it.
using KXTranslateHook = std::function<void(const CString& strKey, DWORD dwGroup, int nFlags)>;
HOST_API void KXSetTranslateHook(KXTranslateHook hook);
