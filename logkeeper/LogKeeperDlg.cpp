/*
 * Keeps the shot log of one clip as an array of entries and mirrors it row for row in a list
 * control, with the selected entry's texts in two boxes. LoadFromClip parses the clip's attribute
 * string into both, the button handlers then change array and list together, and BuildLogString
 * turns the array back into text without storing it. The list exists only once OnInitDialog has
 * run, so the helpers that can run earlier test for it. Clip and clip adjust window are borrowed
 * pointers that the handlers test before use.
 */
#include "logkeeper/LogKeeperDlg.h"

#include "host/KXCommonFun.h"
#include "host/KXDialog.h"
#include "host/KXListCtrl.h"
#include "host/KXMessageBox.h"
#include "host/KXNleClip.h"
#include "host/KXNleEInterface.h"
#include "host/KXResData.h"
#include "host/KXTranslate.h"
#include "logkeeper/LogData.h"
#include "logkeeper/LogString.h"
#include "logkeeper/Timecode.h"
#include "platform/AfxMsgMap.h"
#include "platform/CArray.h"
#include "platform/CObject.h"
#include "platform/CRect.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

using namespace NLE_KXIMPORTCLASS;
using ns_KXExWndCtrl::CKXListCtrl;

namespace {

constexpr UINT kListStyle = 0x50000201;  // WS_CHILD | WS_VISIBLE and the list's own bits
constexpr int kLabelColumnWidth = 30;
// Width taken for the two point columns when the place holder is too narrow.
constexpr int kFallbackListWidth = 240;

// Starts from an empty string because FramesToTimecode leaves its text untouched under an unknown
// standard; the result is then empty. In a 25 frame standard, 1500 frames give 00:01:00:00.
CString Timecode(int nFrames) {
    CString strText;
    FramesToTimecode(NLE_KXCOMMONFUN::g_enumVideoStandard, static_cast<unsigned int>(nFrames), strText);
    return strText;
}

// The clip adjust window's points are usable when out is set and in lies before it.
bool ArePointsSet(int nIn, int nOut) { return nOut >= 0 && nIn < nOut; }

}  // namespace

IMPLEMENT_DYNAMIC(CLogKeeperDlg, ns_KXCommCtrl::CKXDialog)

BEGIN_MESSAGE_MAP(CLogKeeperDlg, ns_KXCommCtrl::CKXDialog)
    ON_COMMAND(IDCANCEL, &CLogKeeperDlg::OnCancel)
    ON_COMMAND(IDOK, &CLogKeeperDlg::OnBtnOK)
    ON_WM_SIZE()
    ON_COMMAND(IDC_BTN_ADD, &CLogKeeperDlg::OnBtnAdd)
    ON_COMMAND(IDC_BTN_MODIFY, &CLogKeeperDlg::OnBtnModify)
    ON_COMMAND(IDC_BTN_DELETE, &CLogKeeperDlg::OnBtnDelete)
    ON_COMMAND(IDC_BTN_EDITWND_SAVE, &CLogKeeperDlg::OnBtnSaveCommand)
    ON_MESSAGE(KXLIST_SELCHANGED, &CLogKeeperDlg::OnListSelChanged)
    ON_MESSAGE(KXLIST_ROWACTIVATED, &CLogKeeperDlg::OnListRowActivated)
    ON_COMMAND(IDC_BTN_ADDTOSTORYBOARD, &CLogKeeperDlg::OnBtnAddToStoryBoard)
    ON_COMMAND(IDC_BTN_REFRESH, &CLogKeeperDlg::OnBtnRefresh)
END_MESSAGE_MAP()

CLogKeeperDlg::CLogKeeperDlg()
    : ns_KXCommCtrl::CKXDialog(IDD_LOGKEEPER_DLG, nullptr),
      m_pListCtrl(nullptr),
      m_pClip(nullptr),
      m_pClipAdjust(nullptr) {}

// Only the list belongs to the page; the clip and the clip adjust window are left alone.
CLogKeeperDlg::~CLogKeeperDlg() {
    if (m_pListCtrl) delete m_pListCtrl;
}

BOOL CLogKeeperDlg::OnInitDialog() {
    ns_KXCommCtrl::CKXDialog::OnInitDialog();

    CRect rcList;
    if (CWnd* pPlace = GetDlgItem(IDC_STATIC_LISTPLACE)) {
        pPlace->GetWindowRect(&rcList);
        // GetWindowRect yields screen coordinates, while a child window is placed in its parent's
        // client coordinates.
        ScreenToClient(&rcList);
    }

    // A second initialisation replaces the list rather than leaking it.
    delete m_pListCtrl;
    m_pListCtrl = new CKXListCtrl;
    m_pListCtrl->Create(rcList, kListStyle, this, IDC_LIST_LOG);
    m_pListCtrl->SetThisCtrlVideoStandard(NLE_KXCOMMONFUN::g_enumVideoStandard);
    m_pListCtrl->SetShowColumnLine(1);
    m_pListCtrl->SetShowLine(1);
    m_pListCtrl->SetSelMore(0);
    // Sorting stays off because every handler uses the row number as the index into m_arrLogData.
    m_pListCtrl->SetSort(0);
    m_pListCtrl->SetEdit(0);
    m_pListCtrl->SetAutoIndex(1);
    m_pListCtrl->SetDragHead(0);
    m_pListCtrl->SetSizeColumn(1);
    m_pListCtrl->SetShowSel(1);
    m_pListCtrl->SetShowLable(1);
    m_pListCtrl->SetDragItem(0);
    m_pListCtrl->SetDragOut(1);
    m_pListCtrl->SetShowHead(1);
    m_pListCtrl->SetColumnWidth(-1, kLabelColumnWidth);

    int nWidth = rcList.right - rcList.left;
    // Without the fallback the columns would get no width or a negative one; with it each gets
    // (240 - 30) / 2 = 105.
    if (nWidth <= kLabelColumnWidth) nWidth = kFallbackListWidth;
    const int nColumnWidth = (nWidth - kLabelColumnWidth) / 2;
    m_pListCtrl->InsertColumn(0, u"入点", nColumnWidth, 1);
    m_pListCtrl->InsertColumn(1, u"出点", nColumnWidth, 1);
    return TRUE;
}

// Neither Esc nor Enter ends the page.
void CLogKeeperDlg::OnCancel() {}
void CLogKeeperDlg::OnBtnOK() {}

// 6018 is the edit window's save button; a command with that id does
// nothing on this page.
void CLogKeeperDlg::OnBtnSaveCommand() {}

LRESULT CLogKeeperDlg::OnListRowActivated(WPARAM, LPARAM) { return 0; }

void CLogKeeperDlg::ShowSetInOutMessage() {
    CString strText = KXTranslate(u"IDS_CLIPSBF_PLEASESETINOUT", 2008, 0);
    NLE_KXCOMMONCONTROL::NLE_MessageBox(strText, u"", 0, nullptr, nullptr, u"");
}

// Gives -1 while there is no list, so a caller that has passed its nSel < 0 test may use
// m_pListCtrl without testing it again.
int CLogKeeperDlg::GetSelectedRow() const { return m_pListCtrl ? m_pListCtrl->GetCurSel() : -1; }

// nRow must be the entry's index in m_arrLogData. The label counts from one, so entry 0 is shown
// as 1.
void CLogKeeperDlg::AddRow(int nRow, const CString& strIn, const CString& strOut) {
    if (!m_pListCtrl) return;
    CString strLabel;
    strLabel.Format(u"%d", nRow + 1);
    m_pListCtrl->InsertItem(nRow, strLabel, 1, 1);
    m_pListCtrl->SetItemText(nRow, 0, strIn, 1);
    m_pListCtrl->SetItemText(nRow, 1, strOut, 1);
    m_pListCtrl->SetItemData(nRow, static_cast<DWORD>(nRow));
}

void CLogKeeperDlg::SetBoxTexts(LPCWSTR pszSoundBite, LPCWSTR pszLogNote) {
    // A log can be loaded or cleared before the page has a window; there are no boxes to fill
    // then.
    if (!GetSafeHwnd()) return;
    SetDlgItemText(IDC_EDIT_SOUNDBITE, pszSoundBite);
    SetDlgItemText(IDC_EDIT_LOGNOTE, pszLogNote);
}

// Loading depends on this: ParseLogString appends to the array, so entries left in it would stay
// in front of the new ones and shift them off their rows.
void CLogKeeperDlg::EmptyEntries() {
    m_arrLogData.RemoveAll();
    if (m_pListCtrl) m_pListCtrl->DeleteAllItems(1);
    SetBoxTexts(u"", u"");
}

// The caller must have tested m_pClipAdjust. The starting values 0 and 0 count as unset, since in
// has to lie before out.
BOOL CLogKeeperDlg::TakeMarkedPoints(int& nIn, int& nOut) {
    nIn = 0;
    nOut = 0;
    // Whatever clip the clip adjust window shows, its points are taken.
    m_pClipAdjust->GetCurClipData(nIn, nOut);
    if (ArePointsSet(nIn, nOut)) return TRUE;
    ShowSetInOutMessage();
    return FALSE;
}

void CLogKeeperDlg::FillEntry(SLOGDATA& entry, int nIn, int nOut) {
    entry.nInPoint = nIn;
    entry.nOutPoint = nOut;
    GetDlgItemText(IDC_EDIT_SOUNDBITE, entry.strSoundBite);
    GetDlgItemText(IDC_EDIT_LOGNOTE, entry.strLogNote);
}

void CLogKeeperDlg::OnBtnAdd() {
    if (!m_pClip || !m_pClipAdjust) return;
    int nIn, nOut;
    if (!TakeMarkedPoints(nIn, nOut)) return;
    SLOGDATA entry;
    FillEntry(entry, nIn, nOut);
    const CString strIn = Timecode(nIn);
    const CString strOut = Timecode(nOut);
    // Add returns the index of the appended entry, which is also the next free row of the list.
    const int nRow = m_arrLogData.Add(entry);
    AddRow(nRow, strIn, strOut);
}

void CLogKeeperDlg::OnBtnModify() {
    if (!m_pClip || !m_pClipAdjust) return;
    const int nSel = GetSelectedRow();
    int nIn, nOut;
    // The points are tested before the selection: unset points are reported
    // even when no row is selected.
    if (!TakeMarkedPoints(nIn, nOut)) return;
    if (nSel < 0 || nSel >= m_arrLogData.GetSize()) return;
    // Writes through a reference into the array, so the entry changes in place and keeps its row.
    FillEntry(m_arrLogData[nSel], nIn, nOut);
    m_pListCtrl->SetItemText(nSel, 0, Timecode(nIn), 1);
    m_pListCtrl->SetItemText(nSel, 1, Timecode(nOut), 1);
}

void CLogKeeperDlg::OnBtnDelete() {
    if (!m_pClip) return;
    const int nSel = GetSelectedRow();
    if (nSel < 0 || nSel >= m_arrLogData.GetSize()) return;
    // Array and list drop the same index, which keeps the later entries aligned with their rows.
    m_arrLogData.RemoveAt(nSel);
    // The later rows keep their labels and item data.
    m_pListCtrl->DeleteItem(nSel);
    SetBoxTexts(u"", u"");
}

LRESULT CLogKeeperDlg::OnListSelChanged(WPARAM, LPARAM) {
    const int nSel = GetSelectedRow();
    if (nSel < 0 || nSel >= m_arrLogData.GetSize()) return 0;
    const SLOGDATA& entry = m_arrLogData[nSel];
    SetBoxTexts(entry.strSoundBite, entry.strLogNote);
    // The points go to the same window that TakeMarkedPoints reads for Add and Modify.
    if (m_pClipAdjust) m_pClipAdjust->SetInOutPoint(entry.nInPoint, entry.nOutPoint);
    return 0;
}

void CLogKeeperDlg::LoadFromClip(CKXNleClip* pClip) {
    m_pClip = pClip;
    EmptyEntries();
    if (!pClip) return;

    CString strValue;
    pClip->m_pResItem->GetAttriReservedString(KXLOG_ATTRIBUTE_KEY, strValue);
    CStringArray arrStrings;
    // The array was just emptied, so entry i owns strings 4i to 4i + 3. Six strings make two
    // entries, and the second row reads strings 4 and 5; a fifth string alone makes no entry, so
    // the loop stays inside the array.
    const int nEntries = ParseLogString(strValue, NLE_KXCOMMONFUN::g_enumVideoStandard, arrStrings, m_arrLogData);
    // The rows show the stored point texts as they were read.
    for (int i = 0; i < nEntries; ++i)
        AddRow(i, arrStrings[i * KXLOG_STRINGS_PER_ENTRY], arrStrings[i * KXLOG_STRINGS_PER_ENTRY + 1]);

    if (m_arrLogData.GetSize() > 0 && m_pListCtrl) {
        // Selecting from the program sends nothing, so the page runs the
        // selection handler itself.
        m_pListCtrl->SetCurSel(0, 1);
        OnListSelChanged(0, 0);
    }
}

// With both pointers null, Add, Modify, Delete and Refresh return at once until a clip is loaded
// again.
void CLogKeeperDlg::ClearLog() {
    m_pClipAdjust = nullptr;
    m_pClip = nullptr;
    EmptyEntries();
}

void CLogKeeperDlg::BuildLogString(CString& strLog) {
    strLog = FormatLogString(m_arrLogData, NLE_KXCOMMONFUN::g_enumVideoStandard);
}

void CLogKeeperDlg::SetClipAdjust(CTGClipAdjust* pClipAdjust) { m_pClipAdjust = pClipAdjust; }

void CLogKeeperDlg::OnBtnRefresh() {
    if (!m_pClip) return;
    // The GUID is copied before the refresh, and the clip is then looked up by it again, so the
    // old pointer is not used afterwards.
    GUID guid = m_pClip->GetGUID();
    if (guid == GUID_NULL) return;
    if (CKXExplorerData* pExplorer = CKXNleEInterface::m_pKXExplorerData) pExplorer->RefreshItem(guid, 1);
    CKXNleClip* pClip = nullptr;
    // When the lookup fails, the page keeps its present clip and entries; on success the reload
    // replaces all entries, including edits not yet stored in the clip.
    if (g_KXNleEInterface.GetClip(guid, &pClip, 1, 0, 0, 0) == 0 && pClip) LoadFromClip(pClip);
}
