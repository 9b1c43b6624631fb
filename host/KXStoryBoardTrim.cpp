/*
 * Builds the two trim dialogs: each hands its own template ID and the parent to the dialog base
 * and stores the mode.
 */
#include "host/KXStoryBoardTrim.h"

#include "host/KXDialog.h"
#include "platform/CWnd.h"

CKXStoryBoardTwoFrameTrim::CKXStoryBoardTwoFrameTrim(CWnd* pParentWnd, int nTrimMode)
    : ns_KXCommCtrl::CKXDialog(IDD_KXSTORYBOARD_TWOFRAMETRIM, pParentWnd), m_nTrimMode(nTrimMode) {}

CKXStoryBoardFourFrameTrim::CKXStoryBoardFourFrameTrim(CWnd* pParentWnd, int nTrimMode)
    : ns_KXCommCtrl::CKXDialog(IDD_KXSTORYBOARD_FOURFRAMETRIM, pParentWnd), m_nTrimMode(nTrimMode) {}
