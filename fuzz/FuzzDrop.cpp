// The drop on the edit window, with the records built from the input as the
// host would hand them over, on a window made as the host makes it, over the
// shared recording host:
//  - the answer follows the drop rules: -1 for a disabled window, no record,
//    no item array or no items, and for a clip the library does not hold; 0
//    when the first item is no clip (nothing changes) or is a clip;
//  - a refused or ignored drop leaves the current clip as it was; a taken one
//    makes the dropped clip current and both pages hold what its attributes
//    read as (attributes made from the input);
//  - a save right after it stores attributes that read back as what the pages
//    held: the record the same (texts of the boxes up to a NUL, which a box
//    cannot hold), the log entries the same.
//
// Input: a flags byte, an item count byte, per item a choice byte, a type
// byte and 16 GUID bytes, then the text of the dropped clip's XML attribute
// and log attribute, cut at U+001E.

#include <cstring>
#include <memory>

#include "basicinfo/BasicInfoDlg.h"
#include "editwnd/TGEditWindow.h"
#include "fuzz/FuzzInput.h"
#include "host/KXCommonFun.h"
#include "host/KXNleEInterface.h"
#include "logkeeper/LogKeeperDlg.h"
#include "logkeeper/LogString.h"
#include "platform/AfxExtension.h"
#include "testhost/RecordingHost.h"
#include "testhost/UserInput.h"
#include "tonggao/TongGaoXml.h"

extern "C" BOOL DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved);
extern "C" const AFX_MODULE_RESOURCES* AfxGetModuleResources();

namespace {

using NLE_KXIMPORTCLASS::CKXNleClip;
using tgfuzz::Check;

const CString kBasicKey(TG_BASICINFO_ATTRIBUTE_KEY);
const CString kLogKey(KXLOG_ATTRIBUTE_KEY);

// The clip the input fills, a clip without attributes, and one the library lacks.
const GUID kFilledClip = testhost::MakeGuid(1);
const GUID kPlainClip = testhost::MakeGuid(2);

struct SDesk {
    SDesk() : hModule(AfxRegisterModule(u"tgedit-in-process", AfxGetModuleResources()))
    {
        DllMain(hModule, DLL_PROCESS_ATTACH, nullptr);
        testhost::ClipSpec plain;
        plain.guid = kPlainClip;
        host.AddClip(plain);
        wnd = std::make_unique<CTGEditWindow>();
        wnd->Create(u"通稿编辑", CRect(40, 30, 840, 630), nullptr);
        wnd->SetClipAdjustWnd(&host.ClipAdjust());
        testhost::Pump();
    }

    HINSTANCE hModule;
    testhost::RecordingHost host;
    std::unique_ptr<CTGEditWindow> wnd;
};

SDesk& Desk()
{
    static SDesk* desk = new SDesk;  // lives for the process, as the host's window does
    return *desk;
}

GUID CurrentGuid(CTGEditWindow& wnd)
{
    const CKXNleClip* pClip = wnd.GetCurClip();
    return pClip ? pClip->m_pResItem->GetClipGUID() : GUID_NULL;
}

bool SameEntries(const CLogDataArray& a, const CLogDataArray& b)
{
    if (a.GetSize() != b.GetSize())
        return false;
    for (int i = 0; i < a.GetSize(); ++i)
        if (a[i].nInPoint != b[i].nInPoint || a[i].nOutPoint != b[i].nOutPoint ||
            a[i].strSoundBite != b[i].strSoundBite || a[i].strLogNote != b[i].strLogNote)
            return false;
    return true;
}

bool SameDate(const DateTimeValue& a, const DateTimeValue& b)
{
    return a.status == b.status && std::memcmp(&a.date, &b.date, sizeof a.date) == 0;
}

bool SameRecord(const TongGaoData& a, const TongGaoData& b)
{
    return a.guidID == b.guidID && a.strTongGaoTitle == b.strTongGaoTitle && a.strTongGaoID == b.strTongGaoID &&
           SameDate(a.odtCreateTime, b.odtCreateTime) && a.strWhere == b.strWhere && a.strWhat == b.strWhat &&
           a.strWhy == b.strWhy && a.strWho == b.strWho && SameDate(a.odtWhen, b.odtWhen) &&
           a.strBelongColumn == b.strBelongColumn && a.strBelongColID == b.strBelongColID &&
           a.strBelongUser == b.strBelongUser && a.strBelongUserID == b.strBelongUserID && a.strEditor == b.strEditor &&
           a.strReporter == b.strReporter && a.dwChildTaskType == b.dwChildTaskType &&
           a.enumIngsetStatus == b.enumIngsetStatus && a.enumEidtStatus == b.enumEidtStatus &&
           a.enumPackStatus == b.enumPackStatus && a.enumBroadStatus == b.enumBroadStatus &&
           a.enumCatalogStatus == b.enumCatalogStatus;
}

CString UpToNul(const CString& s)
{
    return CString(s.Str().substr(0, s.Str().find(u'\0')));
}

// What a record comes back as after it was shown and saved: the box texts
// up to a NUL; a valid date is written to the second and read back, an
// invalid one reads as invalid 0.0.
TongGaoData AfterShowAndSave(TongGaoData data)
{
    for (CString TongGaoData::*p :
         {&TongGaoData::strTongGaoTitle, &TongGaoData::strTongGaoID, &TongGaoData::strEditor, &TongGaoData::strWhere,
          &TongGaoData::strWho, &TongGaoData::strWhat, &TongGaoData::strWhy})
        data.*p = UpToNul(data.*p);
    CString xml;
    BuildTongGaoXml(data, xml);
    TongGaoData back;
    ParseTongGaoXml(back, xml);
    return back;
}

void CheckTakenDrop(SDesk& desk, const GUID& guid, const CString& context)
{
    Check(CurrentGuid(*desk.wnd) == guid, "a taken drop did not make the clip current", context);
    const auto stored = desk.host.Store().FindClip(guid);
    const auto& attributes = stored->mapAttributes;
    const CString xml = attributes.count(kBasicKey) ? attributes.at(kBasicKey) : CString();
    const CString log = attributes.count(kLogKey) ? attributes.at(kLogKey) : CString();

    TongGaoData expected;
    ParseTongGaoXml(expected, xml);
    const TongGaoData& shown = desk.wnd->GetBasicInfoDlg()->GetTongGaoData();
    Check(SameRecord(expected, shown), "the basic page does not hold the clip's record", context);
    CStringArray strings;
    CLogDataArray entries;
    ParseLogString(log, NLE_KXCOMMONFUN::g_enumVideoStandard, strings, entries);
    const CLogDataArray& listed = desk.wnd->GetLogKeeperDlg()->GetLogData();
    Check(SameEntries(entries, listed), "the log page does not hold the clip's entries", context);
    Check(desk.wnd->GetLogKeeperDlg()->GetListCtrl()->GetItemCount() == entries.GetSize(),
          "the log list has other rows than entries", context);

    const TongGaoData afterSave = AfterShowAndSave(shown);
    desk.wnd->OnBtnSave();
    const auto saved = desk.host.Store().FindClip(guid);
    TongGaoData reread;
    Check(ParseTongGaoXml(reread, saved->mapAttributes.at(kBasicKey)) == S_OK, "a saved record does not read", context);
    Check(SameRecord(afterSave, reread), "a save right after the drop changed the record", context);
    CStringArray savedStrings;
    CLogDataArray savedEntries;
    ParseLogString(saved->mapAttributes.at(kLogKey), NLE_KXCOMMONFUN::g_enumVideoStandard, savedStrings, savedEntries);
    Check(SameEntries(entries, savedEntries), "a save right after the drop changed the log", context);
}

void Reset(SDesk& desk)
{
    desk.wnd->SendMessage(WM_CLOSE, 0, 0);
    desk.wnd->EnableWindow(TRUE);
    desk.wnd->SetClipAdjustWnd(&desk.host.ClipAdjust());
    NLE_KXIMPORTCLASS::g_KXNleEInterface.ReleaseClipObjects();
    desk.host.ClearCalls();
    desk.host.ClearBoxes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SDesk& desk = Desk();
    tgfuzz::ByteReader in(data, size);
    const uint8_t flags = in.Byte();
    const int count = in.Byte() % 4;
    CKXDropItemArray items;
    for (int i = 0; i < count; ++i) {
        SDROPITEM item{};
        const uint8_t choice = in.Byte();
        const uint8_t type = in.Byte();
        for (size_t b = 0; b < sizeof item.guidItem; ++b)
            reinterpret_cast<uint8_t*>(&item.guidItem)[b] = in.Byte();
        if (choice % 4 == 0)
            item.guidItem = kFilledClip;
        if (choice % 4 == 1)
            item.guidItem = kPlainClip;
        item.dwItemType = type < 200 ? KXDROPITEM_CLIP : type;
        items.Add(item);
    }
    // The filled clip's attributes, from the rest of the input.
    const std::u16string text = tgfuzz::FuzzText(in.Rest(), in.RestSize());
    const size_t cut = text.find(u'\u001E');
    testhost::ClipSpec filled;
    filled.guid = kFilledClip;
    if (!(flags & 0x10))
        filled.attributes[kBasicKey] = CString(text.substr(0, cut));
    if (!(flags & 0x20) && cut != std::u16string::npos)
        filled.attributes[kLogKey] = CString(text.substr(cut + 1));
    desk.host.AddClip(filled);

    // A clip current before the drop, or none.
    if (flags & 0x01)
        testhost::DropClip(desk.wnd.get(), kPlainClip);
    const GUID before = CurrentGuid(*desk.wnd);
    const bool enabled = !(flags & 0x02);
    desk.wnd->EnableWindow(enabled ? TRUE : FALSE);

    SDROPINFO info{0xFFFFFFFF, (flags & 0x04) ? nullptr : &items};
    const LPARAM lParam = (flags & 0x08) ? 0 : reinterpret_cast<LPARAM>(&info);
    const LRESULT result = desk.wnd->SendMessage(WM_CLIP_ITEM_DROP_TO_CURSOR, 0, lParam);

    const CString context(text);
    LRESULT expected = 0;
    bool taken = false;
    if (!enabled || lParam == 0 || !info.pItems || items.GetSize() == 0) {
        expected = -1;
    } else if (items[0].dwItemType == KXDROPITEM_CLIP) {
        const bool known = items[0].guidItem == kFilledClip || items[0].guidItem == kPlainClip;
        expected = known ? 0 : -1;
        taken = known;
    }
    Check(result == expected, "the drop's answer breaks the drop rules", context);
    if (taken) {
        desk.wnd->EnableWindow(TRUE);
        CheckTakenDrop(desk, items[0].guidItem, context);
    } else {
        Check(CurrentGuid(*desk.wnd) == before, "a drop that was not taken changed the current clip", context);
    }
    Reset(desk);
    return 0;
}
