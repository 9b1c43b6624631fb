/*
 * Holds the columns, the rows and one selected row, and paints them straight from those vectors.
 * An owner's call is journaled first, then changes the data, raises the content revision where the
 * shown content is concerned, and in most cases asks for a repaint. Mouse and key messages take
 * another path: RowFromPoint or the current selection gives a row, UserSelectRow checks and
 * selects it, and the parent is then told by a sent message. SelectRow is the common step of both
 * paths and sends nothing itself.
 */
#include "host/KXListCtrl.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/KXControlUtil.h"
#include "host/KXSysCtrlFace.h"
#include "host/KXVideoStandard.h"
#include "platform/AfxMsgMap.h"
#include "platform/CDC.h"
#include "platform/CObject.h"
#include "platform/CRect.h"
#include "platform/CString.h"
#include "platform/CWnd.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

namespace ns_KXExWndCtrl {

using ns_KXCommCtrl::CKXSysCtrlFace;

IMPLEMENT_DYNAMIC(CKXListCtrl, CWnd)

BEGIN_MESSAGE_MAP(CKXListCtrl, CWnd)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_KEYDOWN()
    ON_WM_PAINT()
END_MESSAGE_MAP()

namespace {
// Read by the constructor, which copies it into m_bJournal; switching it later leaves existing
// lists as they were.
bool s_bCallJournal = false;

std::string Arg(int n) { return std::to_string(n); }
std::string Arg(const CString& str) { return str.ToUtf8(); }
// Eight hex digits, so WS_CHILD | WS_VISIBLE reads 0x50000000. With the prefix and the terminator
// that takes 11 of the 16 characters.
std::string HexArg(DWORD dw) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(dw));
    return text;
}
}  // namespace

CKXListCtrl::CKXListCtrl() : m_bJournal(s_bCallJournal) {}

void CKXListCtrl::SetCallJournal(BOOL bOn) { s_bCallJournal = bOn != FALSE; }

// Callers journal before they check their arguments, so a call that goes on to return FALSE is in
// the journal too.
void CKXListCtrl::Journal(const char* pszCall, std::initializer_list<std::string> args) {
    if (!m_bJournal) return;
    std::string text = std::string(pszCall) + "(";
    // Comparing addresses, not texts, finds the first argument, so two equal arguments still get
    // their comma: "SetCurSel(1,1)".
    for (const std::string& arg : args) text += (&arg == args.begin() ? "" : ",") + arg;
    m_arrCallJournal.push_back(text + ")");
}

CKXListCtrl::~CKXListCtrl() = default;

BOOL CKXListCtrl::Create(CRect rect, UINT nStyle, CWnd* pParentWnd, UINT nID) {
    Journal("Create", {HexArg(nStyle), Arg(static_cast<int>(nID))});
    return CWnd::Create(KXControlUtil::ControlClass(u"KXListCtrl"), u"", nStyle, rect, pParentWnd, nID);
}

// This setter and the ones after it store the value without raising the revision or asking for a
// repaint; those that affect drawing show at the next paint.
void CKXListCtrl::SetThisCtrlVideoStandard(KX_VIDEO_STANDARD enumStandard) {
    Journal("SetThisCtrlVideoStandard", {Arg(static_cast<int>(enumStandard))});
    m_settings.enumVideoStandard = enumStandard;
}
void CKXListCtrl::SetShowColumnLine(int n) {
    Journal("SetShowColumnLine", {Arg(n)});
    m_settings.nShowColumnLine = n;
}
void CKXListCtrl::SetShowLine(int n) {
    Journal("SetShowLine", {Arg(n)});
    m_settings.nShowLine = n;
}
void CKXListCtrl::SetSelMore(int n) {
    Journal("SetSelMore", {Arg(n)});
    m_settings.nSelMore = n;
}
void CKXListCtrl::SetSort(int n) {
    Journal("SetSort", {Arg(n)});
    m_settings.nSort = n;
}
void CKXListCtrl::SetEdit(int n) {
    Journal("SetEdit", {Arg(n)});
    m_settings.nEdit = n;
}
void CKXListCtrl::SetAutoIndex(int n) {
    Journal("SetAutoIndex", {Arg(n)});
    m_settings.nAutoIndex = n;
}
void CKXListCtrl::SetDragHead(int n) {
    Journal("SetDragHead", {Arg(n)});
    m_settings.nDragHead = n;
}
void CKXListCtrl::SetSizeColumn(int n) {
    Journal("SetSizeColumn", {Arg(n)});
    m_settings.nSizeColumn = n;
}
void CKXListCtrl::SetShowSel(int n) {
    Journal("SetShowSel", {Arg(n)});
    m_settings.nShowSel = n;
}
void CKXListCtrl::SetShowLable(int n) {
    Journal("SetShowLable", {Arg(n)});
    m_settings.nShowLable = n;
}
void CKXListCtrl::SetDragItem(int n) {
    Journal("SetDragItem", {Arg(n)});
    m_settings.nDragItem = n;
}
void CKXListCtrl::SetDragOut(int n) {
    Journal("SetDragOut", {Arg(n)});
    m_settings.nDragOut = n;
}
// Also moves the hit test, as RowFromPoint reads the same setting: y = 25 is row 0 under a header
// (5 / 18) and row 1 without one (25 / 18).
void CKXListCtrl::SetShowHead(int n) {
    Journal("SetShowHead", {Arg(n)});
    m_settings.nShowHead = n;
}

BOOL CKXListCtrl::SetColumnWidth(int nColumn, int nWidth) {
    Journal("SetColumnWidth", {Arg(nColumn), Arg(nWidth)});
    // The label column has to be handled before the range check, which would refuse -1.
    if (nColumn == -1) {
        m_nLabelWidth = nWidth;
        ++m_nContentRevision;
        return TRUE;
    }
    if (nColumn < 0 || nColumn >= GetColumnCount()) return FALSE;
    m_arrColumns[static_cast<size_t>(nColumn)].nWidth = nWidth;
    ++m_nContentRevision;
    return TRUE;
}

int CKXListCtrl::GetColumnWidth(int nColumn) const {
    if (nColumn == -1) return m_nLabelWidth;
    if (nColumn < 0 || nColumn >= GetColumnCount()) return 0;
    return m_arrColumns[static_cast<size_t>(nColumn)].nWidth;
}

int CKXListCtrl::InsertColumn(int nColumn, CString strTitle, int nWidth, int nReserved) {
    Journal("InsertColumn", {Arg(nColumn), Arg(strTitle), Arg(nWidth), Arg(nReserved)});
    // With three columns, 9 becomes 3 and appends, and -1 becomes 0; the label column cannot be
    // addressed here.
    nColumn = std::clamp(nColumn, 0, GetColumnCount());
    m_arrColumns.insert(m_arrColumns.begin() + nColumn, SColumn{strTitle, nWidth});
    // Keeps existing texts under their own columns: inserting at 1 turns "a", "b" into "a", "",
    // "b". A row whose texts end before nColumn needs no change, because a missing text reads as
    // empty.
    for (SRow& row : m_arrRows)
        if (static_cast<int>(row.arrTexts.size()) >= nColumn)
            row.arrTexts.insert(row.arrTexts.begin() + nColumn, CString());
    ++m_nContentRevision;
    if (m_hWnd) Invalidate();
    return nColumn;
}

CString CKXListCtrl::GetColumnTitle(int nColumn) const {
    if (nColumn < 0 || nColumn >= GetColumnCount()) return CString();
    return m_arrColumns[static_cast<size_t>(nColumn)].strTitle;
}

int CKXListCtrl::InsertItem(int nRow, CString strLabel, int nReserved1, int nReserved2) {
    Journal("InsertItem", {Arg(nRow), Arg(strLabel), Arg(nReserved1), Arg(nReserved2)});
    nRow = std::clamp(nRow, 0, GetItemCount());
    SRow row;
    row.strLabel = strLabel;
    m_arrRows.insert(m_arrRows.begin() + nRow, row);
    // The same row stays selected under a new number, so the parent is not told. With no
    // selection, -1 is below any clamped nRow and stays.
    if (m_nCurSel >= nRow) ++m_nCurSel;
    ++m_nContentRevision;
    if (m_hWnd) Invalidate();
    return nRow;
}

BOOL CKXListCtrl::SetItemText(int nRow, int nColumn, CString strText, int nReserved) {
    Journal("SetItemText", {Arg(nRow), Arg(nColumn), Arg(strText), Arg(nReserved)});
    if (!IsRow(nRow) || nColumn < 0 || nColumn >= GetColumnCount()) return FALSE;
    std::vector<CString>& texts = m_arrRows[static_cast<size_t>(nRow)].arrTexts;
    // A row's texts grow on demand: a first text in column 2 makes three entries, the first two
    // empty. arrTexts may therefore be shorter than the column list, and readers must check its
    // size.
    if (static_cast<int>(texts.size()) <= nColumn) texts.resize(static_cast<size_t>(nColumn) + 1);
    texts[static_cast<size_t>(nColumn)] = strText;
    ++m_nContentRevision;
    if (m_hWnd) Invalidate();
    return TRUE;
}

CString CKXListCtrl::GetItemText(int nRow, int nColumn) const {
    if (!IsRow(nRow) || nColumn < 0) return CString();
    const std::vector<CString>& texts = m_arrRows[static_cast<size_t>(nRow)].arrTexts;
    // An unset text and a row or column out of range give the same empty string.
    return nColumn < static_cast<int>(texts.size()) ? texts[static_cast<size_t>(nColumn)] : CString();
}

CString CKXListCtrl::GetItemLabel(int nRow) const {
    return IsRow(nRow) ? m_arrRows[static_cast<size_t>(nRow)].strLabel : CString();
}

BOOL CKXListCtrl::SetItemData(int nRow, DWORD_PTR dwData) {
    // Uses std::to_string directly because Arg takes an int, which could cut a pointer-sized
    // value. The revision stays as it is, since the item value is never drawn.
    Journal("SetItemData", {Arg(nRow), std::to_string(dwData)});
    if (!IsRow(nRow)) return FALSE;
    m_arrRows[static_cast<size_t>(nRow)].dwData = dwData;
    return TRUE;
}

DWORD_PTR CKXListCtrl::GetItemData(int nRow) const {
    // 0 stands for a row out of range as well as for a row whose value was never set.
    return IsRow(nRow) ? m_arrRows[static_cast<size_t>(nRow)].dwData : 0;
}

BOOL CKXListCtrl::DeleteItem(int nRow) {
    Journal("DeleteItem", {Arg(nRow)});
    if (!IsRow(nRow)) return FALSE;
    m_arrRows.erase(m_arrRows.begin() + nRow);
    // Deleting the selected row leaves nothing selected instead of moving to a neighbour. With row
    // 5 selected, deleting row 2 makes it 4. The parent gets no message in either case, and the
    // row's item value is dropped without freeing anything it may point to.
    if (m_nCurSel == nRow)
        m_nCurSel = -1;
    else if (m_nCurSel > nRow)
        --m_nCurSel;
    ++m_nContentRevision;
    if (m_hWnd) Invalidate();
    return TRUE;
}

// The columns and their widths stay.
BOOL CKXListCtrl::DeleteAllItems(int nReserved) {
    Journal("DeleteAllItems", {Arg(nReserved)});
    m_arrRows.clear();
    m_nCurSel = -1;
    ++m_nContentRevision;
    if (m_hWnd) Invalidate();
    return TRUE;
}

BOOL CKXListCtrl::SetCurSel(int nRow, int nReserved) {
    Journal("SetCurSel", {Arg(nRow), Arg(nReserved)});
    SelectRow(nRow);
    // -1 clears the selection and returns TRUE. Row 7 of a three-row list also clears it, but
    // returns FALSE because -1 is not 7.
    return m_nCurSel == nRow;
}

void CKXListCtrl::SelectRow(int nRow) {
    m_nCurSel = IsRow(nRow) ? nRow : -1;
    ++m_nContentRevision;
    if (m_hWnd) Invalidate();
}

BOOL CKXListCtrl::UserSelectRow(int nRow) {
    if (!KXControlUtil::CanUserReach(this) || !IsRow(nRow)) return FALSE;
    // Selecting the current row succeeds without a message, which lets UserActivateRow work on a
    // row that is already selected.
    if (nRow == m_nCurSel) return TRUE;
    // Selected before the message goes out: SendMessage returns after the parent has handled it,
    // and a handler calling GetCurSel must find the new row.
    SelectRow(nRow);
    HWND hParent = ::GetParent(m_hWnd);
    if (hParent) ::SendMessage(hParent, KXLIST_SELCHANGED, static_cast<WPARAM>(GetDlgCtrlID()), nRow);
    return TRUE;
}

BOOL CKXListCtrl::UserActivateRow(int nRow) {
    // When the activated row was not yet selected, the parent receives KXLIST_SELCHANGED before
    // KXLIST_ROWACTIVATED.
    if (!UserSelectRow(nRow)) return FALSE;
    HWND hParent = ::GetParent(m_hWnd);
    if (hParent) ::SendMessage(hParent, KXLIST_ROWACTIVATED, static_cast<WPARAM>(GetDlgCtrlID()), nRow);
    return TRUE;
}

int CKXListCtrl::RowFromPoint(CPoint point) const {
    int y = point.y - (m_settings.nShowHead ? KXLIST_HEADER_HEIGHT : 0);
    // Negative values must go before the division, which rounds toward zero: -5 / 18 is 0, so a
    // click in the header would hit row 0. There is no limit on the right, so a point beyond the
    // last column still hits its row.
    if (y < 0 || point.x < 0) return -1;
    int nRow = y / KXLIST_ROW_HEIGHT;
    return IsRow(nRow) ? nRow : -1;
}

void CKXListCtrl::OnLButtonDown(UINT, CPoint point) {
    int nRow = RowFromPoint(point);
    if (nRow >= 0) UserSelectRow(nRow);
}

void CKXListCtrl::OnLButtonDblClk(UINT, CPoint point) {
    int nRow = RowFromPoint(point);
    if (nRow >= 0) UserActivateRow(nRow);
}

void CKXListCtrl::OnKeyDown(UINT nChar, UINT, UINT) {
    if (nChar == VK_UP && m_nCurSel > 0) UserSelectRow(m_nCurSel - 1);
    // With nothing selected, -1 + 1 makes Down select row 0, if there is one, while Up does
    // nothing. Neither key wraps around at the ends.
    if (nChar == VK_DOWN && m_nCurSel + 1 < GetItemCount()) UserSelectRow(m_nCurSel + 1);
}

void CKXListCtrl::OnPaint() {
    // CPaintDC does BeginPaint and EndPaint, which validate the window; without them Windows would
    // keep sending WM_PAINT.
    CPaintDC dc(this);
    CRect rcClient;
    GetClientRect(&rcClient);
    dc.FillSolidRect(&rcClient, CKXSysCtrlFace::GetDefaultKXSysColor(1));
    // Keeps the text from painting its own background over the header and selection fills.
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(CKXSysCtrlFace::GetDefaultKXSysColor(0));
    int y = 0;
    if (m_settings.nShowHead) {
        CRect rcHead(0, 0, rcClient.right, KXLIST_HEADER_HEIGHT);
        dc.FillSolidRect(&rcHead, CKXSysCtrlFace::GetDefaultKXSysColor(2));
        // Starts after the label column even when labels are hidden, as the cells below do, so
        // titles and texts line up. With a label width of 30 and columns of 100 and 50, the titles
        // start at 30 and 130.
        int x = m_nLabelWidth;
        for (const SColumn& column : m_arrColumns) {
            CRect rcTitle(x, 0, x + column.nWidth, KXLIST_HEADER_HEIGHT);
            dc.DrawText(column.strTitle, &rcTitle, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            x += column.nWidth;
        }
        y = KXLIST_HEADER_HEIGHT;
    }
    for (int nRow = 0; nRow < GetItemCount(); ++nRow, y += KXLIST_ROW_HEIGHT) {
        // With nShowSel at 0 the row is drawn like the others, though m_nCurSel still holds it.
        bool bSelected = nRow == m_nCurSel && m_settings.nShowSel;
        if (bSelected) {
            CRect rcRow(0, y, rcClient.right, y + KXLIST_ROW_HEIGHT);
            dc.FillSolidRect(&rcRow, CKXSysCtrlFace::GetDefaultKXSysColor(3));
        }
        // Set again for each row, or the rows after the selected one would keep its text colour.
        dc.SetTextColor(CKXSysCtrlFace::GetDefaultKXSysColor(bSelected ? 4 : 0));
        if (m_settings.nShowLable) {
            CRect rcLabel(0, y, m_nLabelWidth, y + KXLIST_ROW_HEIGHT);
            dc.DrawText(GetItemLabel(nRow), &rcLabel, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        int x = m_nLabelWidth;
        for (int nColumn = 0; nColumn < GetColumnCount(); ++nColumn) {
            int w = m_arrColumns[static_cast<size_t>(nColumn)].nWidth;
            CRect rcText(x, y, x + w, y + KXLIST_ROW_HEIGHT);
            dc.DrawText(GetItemText(nRow, nColumn), &rcText, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
            x += w;
        }
        if (m_settings.nShowLine) {
            // Drawn last, on the row's bottom pixel, so the selection fill does not cover it:
            // under a header, row 0 spans 20 to 37 and its line is at 37.
            dc.MoveTo(0, y + KXLIST_ROW_HEIGHT - 1);
            dc.LineTo(rcClient.right, y + KXLIST_ROW_HEIGHT - 1);
        }
    }
}

}  // namespace ns_KXExWndCtrl
