/*
 * Finds display texts in a fixed table and picks the Chinese or English column by one shared
 * language setting. KXTranslate first reports the request to the hook, if one is set, and then
 * searches. The language is atomic and the hook sits behind a mutex, so either may be changed
 * while other threads translate.
 */
#include "host/KXTranslate.h"

#include "platform/CString.h"
#include "platform/WinTypes.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace {

struct STranslation {
    LPCWSTR pszKey;
    LPCWSTR pszChinese;
    LPCWSTR pszEnglish;
};

const STranslation kTranslations[] = {
    {u"IDS_CLIP_CLIPISEDITBYOTHERORYOUNORIGHTCANNOTUPDATE", u"素材正在被其他用户编辑，或您没有权限，无法更新。",
     u"The clip is being edited by another user, or you have no right to update it."},
    {u"IDS_CLIP_SAVEFAILED", u"保存失败", u"Saving failed"},
    {u"IDS_CLIPSBF_PLEASESETINOUT", u"请先设置入点和出点。", u"Please set the in point and the out point first."},
    {u"IDS_SETDATETIMEDLG_TITLE", u"设置日期和时间", u"Set Date and Time"},
    {u"IDS_SETDATE_STATIC", u"设置日期", u"Date"},
    {u"IDS_SETTIME_STATIC", u"设置时间", u"Time"},
};

std::atomic<KX_LANGUAGE> g_enumLanguage{KXLANGUAGE_CHINESE};

const STranslation* FindTranslation(const CString& strKey) {
    for (const STranslation& entry : kTranslations)
        if (strKey == entry.pszKey) return &entry;
    return nullptr;
}

struct STranslateHookState {
    std::mutex mutex;
    KXTranslateHook hook;
};

STranslateHookState& HookState() {
    // Built on first use, so a hook can be set even during static initialisation elsewhere.
    static STranslateHookState state;
    return state;
}

}  // namespace

void KXSetTranslateHook(KXTranslateHook hook) {
    std::lock_guard lock(HookState().mutex);
    HookState().hook = std::move(hook);
}

CString KXTranslate(CString strKey, DWORD dwGroup, int nFlags) {
    KXTranslateHook hook;
    {
        // The hook is copied under the lock and called outside it, so it may itself translate or
        // replace the hook without a deadlock. A hook just removed can therefore still run for a
        // lookup in progress.
        std::lock_guard lock(HookState().mutex);
        hook = HookState().hook;
    }
    if (hook) hook(strKey, dwGroup, nFlags);
    const STranslation* pEntry = FindTranslation(strKey);
    if (!pEntry) return strKey;
    // Any language value other than English gives the Chinese text.
    return g_enumLanguage.load() == KXLANGUAGE_ENGLISH ? CString(pEntry->pszEnglish) : CString(pEntry->pszChinese);
}

void KXSetLanguage(KX_LANGUAGE enumLanguage) { g_enumLanguage = enumLanguage; }

KX_LANGUAGE KXGetLanguage() { return g_enumLanguage.load(); }

bool KXHasTranslation(const CString& strKey) { return FindTranslation(strKey) != nullptr; }
