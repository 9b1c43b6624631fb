#pragma once

// The host's clip adjust window: a player over one clip with a play
// position and a mark-in and a mark-out point (frame counts; -1 while unset).
// A module reads the points with GetCurClipData and sets them with
// SetInOutPoint; the host (the workstation's scrubber, a test) loads a clip,
// moves the position and marks points with the other members.
//
// Window text (when created): "<name> pos=<p> in=<i> out=<o> len=<l>".

#include <functional>
#include <utility>

#include "host/KXHostCall.h"
#include "host/KXNleClip.h"
#include "platform/CObject.h"
#include "platform/CWnd.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"

class HOST_API CTGClipAdjust : public CWnd {
    DECLARE_DYNAMIC(CTGClipAdjust)
public:
    CTGClipAdjust();
    ~CTGClipAdjust() override;

    // Creates the player's window (optional: the points work without one).
    // Its text shows the clip's name, the position and both points.
    BOOL CreateClipAdjust(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // Fills the mark-in and mark-out points and returns the clip shown (null when none).
    NLE_KXIMPORTCLASS::CKXNleClip* GetCurClipData(int& nInPoint, int& nOutPoint);
    // Takes both points as given and moves the position to the in point when
    // that lies on the clip.
    void SetInOutPoint(int nInPoint, int nOutPoint);

    // Shows the clip (borrowed) with its length in frames; the position goes
    // to 0 and both points are unset. A negative length counts as 0.
    void SetClip(NLE_KXIMPORTCLASS::CKXNleClip* pClip, int nLength);
    NLE_KXIMPORTCLASS::CKXNleClip* GetClip() const { return m_pClip; }
    int GetLength() const { return m_nLength; }

    // The position stays within 0 and the length.
    void SetPosition(int nFrame);
    int GetPosition() const { return m_nPosition; }

    void MarkIn();   // mark-in = position
    void MarkOut();  // mark-out = position
    void SetMarkIn(int nFrame);
    void SetMarkOut(int nFrame);
    void ClearMarks();
    int GetMarkIn() const { return m_nMarkIn; }
    int GetMarkOut() const { return m_nMarkOut; }

    // Called after every change of clip, position or points.
    void SetChangeHook(std::function<void()> hook) { m_hookChange = std::move(hook); }

private:
    void Changed();
    HRESULT Announce(KX_HOST_CALL enumCall, int nInPoint, int nOutPoint) const;

    NLE_KXIMPORTCLASS::CKXNleClip* m_pClip = nullptr;
    int m_nLength = 0;
    int m_nPosition = 0;
    int m_nMarkIn = -1;
    int m_nMarkOut = -1;
    std::function<void()> m_hookChange;
};
