#pragma once

// A storyboard: its play range and the clips added to it, in order.

#include <vector>

#include "host/KXStoryBoardClip.h"
#include "platform/Export.h"

namespace NLE_KXSTORYBOARDDATA {

class HOST_API CKXStoryBoardData {
public:
    CKXStoryBoardData();
    virtual ~CKXStoryBoardData();

    // The play range, lower and upper end in frames.
    void GetPlayMinMax(int& nMin, int& nMax, int nReserved1, int nReserved2) const;
    void SetPlayMinMax(int nMin, int nMax);

    // Places the record's stretch (in to out) at the current upper end and
    // moves the upper end past it.
    void AddClip(const SSTORYBOARDCLIP& clip);
    const std::vector<SSTORYBOARDCLIP>& GetClips() const { return m_arrClips; }

private:
    int m_nPlayMin = 0;
    int m_nPlayMax = 0;
    std::vector<SSTORYBOARDCLIP> m_arrClips;
};

}  // namespace NLE_KXSTORYBOARDDATA
