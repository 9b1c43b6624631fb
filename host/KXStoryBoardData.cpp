/*
 * Keeps clips in the order they are added and extends the play range by each one's stretch from in
 * to out.
 */
#include "host/KXStoryBoardData.h"

#include "host/KXStoryBoardClip.h"

#include <algorithm>

namespace NLE_KXSTORYBOARDDATA {

CKXStoryBoardData::CKXStoryBoardData() = default;

CKXStoryBoardData::~CKXStoryBoardData() = default;

void CKXStoryBoardData::GetPlayMinMax(int& nMin, int& nMax, int, int) const {
    nMin = m_nPlayMin;
    nMax = m_nPlayMax;
}

void CKXStoryBoardData::SetPlayMinMax(int nMin, int nMax) {
    m_nPlayMin = nMin;
    m_nPlayMax = nMax;
}

void CKXStoryBoardData::AddClip(const SSTORYBOARDCLIP& clip) {
    m_arrClips.push_back(clip);
    long long nLength = static_cast<long long>(clip.nOutPoint) - clip.nInPoint;
    // A reversed clip adds 0, and 0x7FFFFFFF is the ceiling: end 100 with in 10, out 60 gives 150.
    m_nPlayMax += static_cast<int>(std::clamp(nLength, 0LL, 0x7FFFFFFFLL - m_nPlayMax));
}

}  // namespace NLE_KXSTORYBOARDDATA
