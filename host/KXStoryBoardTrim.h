#pragma once

// The storyboard's trim dialogs (two-frame and four-frame trim). Their
// constructors come from the host; the destructors are left to the
// compiler, so a module that exports them makes them itself. Members are
// destroyed in reverse order: the frame array first, then the number
// edits from the last to the first, then the dialog.

#include "host/KXDialog.h"
#include "host/KXNumEdit.h"
#include "platform/CArray.h"
#include "platform/CWnd.h"
#include "platform/Export.h"

#define IDD_KXSTORYBOARD_TWOFRAMETRIM 7101
#define IDD_KXSTORYBOARD_FOURFRAMETRIM 7102

class CKXStoryBoardTwoFrameTrim : public ns_KXCommCtrl::CKXDialog {
public:
    HOST_API CKXStoryBoardTwoFrameTrim(CWnd* pParentWnd = nullptr, int nTrimMode = 0);

    ns_KXExWndCtrl::CKXNumEdit m_editFrame1;
    ns_KXExWndCtrl::CKXNumEdit m_editFrame2;
    CDWordArray m_arrFrames;
    int m_nTrimMode;
};

class CKXStoryBoardFourFrameTrim : public ns_KXCommCtrl::CKXDialog {
public:
    HOST_API CKXStoryBoardFourFrameTrim(CWnd* pParentWnd = nullptr, int nTrimMode = 0);

    ns_KXExWndCtrl::CKXNumEdit m_editFrame1;
    ns_KXExWndCtrl::CKXNumEdit m_editFrame2;
    ns_KXExWndCtrl::CKXNumEdit m_editFrame3;
    ns_KXExWndCtrl::CKXNumEdit m_editFrame4;
    ns_KXExWndCtrl::CKXNumEdit m_editFrame5;
    CDWordArray m_arrFrames;
    int m_nTrimMode;
};
