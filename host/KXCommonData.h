#pragma once

// The host's settings record. Only the field the module reads is named; the
// rest of the record is the host's own and stays zero in the stand-in.

#include <cstddef>

#include "platform/WinTypes.h"

namespace NLE_KXCOMMONDATA {

struct SKXTotalSetData {
    BYTE byReserved0[164];
    // How clips go onto a storyboard; copied into every add-to-storyboard record.
    LONG nStoryBoardAddMode;
    BYTE byReserved1[88];
};
static_assert(offsetof(SKXTotalSetData, nStoryBoardAddMode) == 164);
static_assert(sizeof(SKXTotalSetData) == 256);

}  // namespace NLE_KXCOMMONDATA
