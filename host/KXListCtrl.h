#pragma once

// The host's list control: a label column (column -1, the row labels) and
// any number of text columns under a header row, rows with a label, one text
// per column and an item value, and a single selected row (-1 when none).
//
// The header is KXLIST_HEADER_HEIGHT pixels high and each row
// KXLIST_ROW_HEIGHT, so row r spans y = header + r * row height. A user
// selection change (UserSelectRow, a click on a row, the Up and Down keys)
// sends KXLIST_SELCHANGED (0x088D) to the parent with WPARAM = the list's id
// and LPARAM = the new row; a double click on a row (UserActivateRow) sends
// KXLIST_ROWACTIVATED (0x088C). SetCurSel from the program sends nothing.
//
// The settings (video standard, lines, sorting, editing, dragging...) are
// kept and read back; the stand-in draws lines and selection and sorts,
// edits and drags nothing.
//
// While the call journal is on (SetCallJournal, for lists made from then
// on), each list keeps a text of every call its owner makes on it, with all
// arguments: "SetShowLine(1)", "InsertItem(0,1,1,1)", ... Tests read it to
// see the order and the fixed arguments a page passes. A user's selection is
// not a call of the owner and is not kept.

#include <initializer_list>
#include <string>
#include <vector>

#include "host/KXVideoStandard.h"
#include "platform/AfxMsgMap.h"
#include "platform/CObject.h"
#include "platform/CRect.h"
#include "platform/CString.h"
#include "platform/CWnd.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"

#define KXLIST_ROWACTIVATED 0x088C
#define KXLIST_SELCHANGED 0x088D
#define KXLIST_HEADER_HEIGHT 20
#define KXLIST_ROW_HEIGHT 18

namespace ns_KXExWndCtrl {

struct SKXListSettings {
    KX_VIDEO_STANDARD enumVideoStandard = KX_VIDEOSTANDARD_PAL_25_1;
    int nShowColumnLine = 0;
    int nShowLine = 0;
    int nSelMore = 0;
    int nSort = 0;
    int nEdit = 0;
    int nAutoIndex = 0;
    int nDragHead = 0;
    int nSizeColumn = 0;
    int nShowSel = 1;
    int nShowLable = 1;
    int nDragItem = 0;
    int nDragOut = 0;
    int nShowHead = 1;
};

class HOST_API CKXListCtrl : public CWnd {
    DECLARE_DYNAMIC(CKXListCtrl)
public:
    CKXListCtrl();
    ~CKXListCtrl() override;

    using CWnd::Create;
    BOOL Create(CRect rect, UINT nStyle, CWnd* pParentWnd, UINT nID);

    void SetThisCtrlVideoStandard(KX_VIDEO_STANDARD enumStandard);
    void SetShowColumnLine(int n);
    void SetShowLine(int n);
    void SetSelMore(int n);
    void SetSort(int n);
    void SetEdit(int n);
    void SetAutoIndex(int n);
    void SetDragHead(int n);
    void SetSizeColumn(int n);
    void SetShowSel(int n);
    void SetShowLable(int n);
    void SetDragItem(int n);
    void SetDragOut(int n);
    void SetShowHead(int n);
    const SKXListSettings& GetSettings() const { return m_settings; }

    // Column -1 is the label column.
    BOOL SetColumnWidth(int nColumn, int nWidth);
    int GetColumnWidth(int nColumn) const;
    // Inserts a column at nColumn (clamped); returns its index.
    int InsertColumn(int nColumn, CString strTitle, int nWidth, int nReserved);
    int GetColumnCount() const { return static_cast<int>(m_arrColumns.size()); }
    CString GetColumnTitle(int nColumn) const;

    // Inserts a row with its label at nRow (clamped); returns its index. A
    // selected row at or after nRow moves down with its row.
    int InsertItem(int nRow, CString strLabel, int nReserved1, int nReserved2);
    BOOL SetItemText(int nRow, int nColumn, CString strText, int nReserved);
    CString GetItemText(int nRow, int nColumn) const;
    CString GetItemLabel(int nRow) const;
    BOOL SetItemData(int nRow, DWORD_PTR dwData);
    DWORD_PTR GetItemData(int nRow) const;
    int GetItemCount() const { return static_cast<int>(m_arrRows.size()); }
    BOOL DeleteItem(int nRow);
    BOOL DeleteAllItems(int nReserved);

    int GetCurSel() const { return m_nCurSel; }

    // Grows with every change of what the list shows (columns, rows, texts, selection), so a
    // viewer can tell that nothing changed without reading the rows.
    unsigned long long GetContentRevision() const { return m_nContentRevision; }
    // Selects the row (-1 or out of range: none); sends nothing.
    BOOL SetCurSel(int nRow, int nReserved);

    // As a user would; FALSE while hidden or disabled or for a row out of range.
    BOOL UserSelectRow(int nRow);
    BOOL UserActivateRow(int nRow);
    // The row under a point of the client area, -1 for none.
    int RowFromPoint(CPoint point) const;

    // Turns the journal on or off for the lists constructed afterwards.
    static void SetCallJournal(BOOL bOn);
    const std::vector<std::string>& GetCallJournal() const { return m_arrCallJournal; }
    void ClearCallJournal() { m_arrCallJournal.clear(); }

    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnPaint();

private:
    struct SColumn {
        CString strTitle;
        int nWidth = 0;
    };
    struct SRow {
        CString strLabel;
        std::vector<CString> arrTexts;
        DWORD_PTR dwData = 0;
    };
    bool IsRow(int nRow) const { return nRow >= 0 && nRow < GetItemCount(); }
    void SelectRow(int nRow);
    void Journal(const char* pszCall, std::initializer_list<std::string> args);

    SKXListSettings m_settings;
    int m_nLabelWidth = 30;
    std::vector<SColumn> m_arrColumns;
    std::vector<SRow> m_arrRows;
    int m_nCurSel = -1;
    unsigned long long m_nContentRevision = 0;
    bool m_bJournal;
    std::vector<std::string> m_arrCallJournal;

    DECLARE_MESSAGE_MAP()
};

}  // namespace ns_KXExWndCtrl
