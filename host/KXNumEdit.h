#pragma once

// The host's number edit, over the framework's edit: it holds an integer
// within a range and shows it as its text. A user change sends WM_COMMAND
// with EN_CHANGE to the parent.

#include <climits>

#include "platform/AfxControls.h"
#include "platform/CObject.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"

namespace ns_KXExWndCtrl {

class HOST_API CKXNumEdit : public CEdit {
    DECLARE_DYNAMIC(CKXNumEdit)
public:
    CKXNumEdit();
    ~CKXNumEdit() override;

    void SetValue(int nValue);
    int GetValue() const { return m_nValue; }
    void SetRange(int nMin, int nMax);

    // As a user would; FALSE while hidden or disabled.
    BOOL UserSetValue(int nValue);

private:
    int m_nValue = 0;
    int m_nMin = INT_MIN;
    int m_nMax = INT_MAX;
};

}  // namespace ns_KXExWndCtrl
