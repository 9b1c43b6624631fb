#include "logkeeper/StoryBoardTrimExports.h"

#include "host/KXStoryBoardTrim.h"

extern "C" {

CKXStoryBoardTwoFrameTrim* KXStoryBoardTwoFrameTrimDefaultConstruct(void* pStorage) {
    return new (pStorage) CKXStoryBoardTwoFrameTrim(nullptr, 0);
}

void KXStoryBoardTwoFrameTrimDestruct(CKXStoryBoardTwoFrameTrim* pThis) {
    // The qualified call runs this module's own destructor, not the one the
    // virtual table of the object's maker points to.
    pThis->CKXStoryBoardTwoFrameTrim::~CKXStoryBoardTwoFrameTrim();
}

CKXStoryBoardFourFrameTrim* KXStoryBoardFourFrameTrimDefaultConstruct(void* pStorage) {
    return new (pStorage) CKXStoryBoardFourFrameTrim(nullptr, 0);
}

void KXStoryBoardFourFrameTrimDestruct(CKXStoryBoardFourFrameTrim* pThis) {
    pThis->CKXStoryBoardFourFrameTrim::~CKXStoryBoardFourFrameTrim();
}

}  // extern "C"
