// FFmpeg's timecode functions as an independent peer: for every rate family
// they must write the same text for the same count and read it back to the
// same count.

#include "logkeeper/Timecode.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>

extern "C" {
#include <libavutil/timecode.h>
}

namespace {

struct PeerFamily {
    const char* name;
    KX_VIDEO_STANDARD standard;
    AVRational rate;
    int flags;
    int framesPerDay;
};

const PeerFamily kPeerFamilies[] = {
    {"25", KX_VIDEOSTANDARD_PAL_25_1, {25, 1}, 0, 24 * 90000},
    {"29.97 drop", KX_VIDEOSTANDARD_NTSC_2997DF_1, {30000, 1001}, AV_TIMECODE_FLAG_DROPFRAME, 24 * 107892},
    {"30", KX_VIDEOSTANDARD_NTSC_30_1, {30, 1}, 0, 24 * 108000},
    {"24", KX_VIDEOSTANDARD_FILM_24_1, {24, 1}, 0, 24 * 86400},
    {"50", KX_VIDEOSTANDARD_PAL_50_1, {50, 1}, 0, 24 * 180000},
    {"59.94 drop", KX_VIDEOSTANDARD_NTSC_5994DF_1, {60000, 1001}, AV_TIMECODE_FLAG_DROPFRAME, 24 * 215784},
};

// The counts checked: every count of the first ten minutes and a stride
// over the rest of the day that meets every minute in every position.
template <typename Check>
void ForCountsOfADay(const PeerFamily& family, Check check)
{
    const int dense = 10 * 60 * 60;
    for (int n = 0; n < dense; ++n)
        check(n);
    for (int n = dense; n < family.framesPerDay; n += 37)
        check(n);
    check(family.framesPerDay - 1);
}

class TimecodePeer : public testing::TestWithParam<PeerFamily> {};

TEST_P(TimecodePeer, WritesTheSameText)
{
    const PeerFamily& family = GetParam();
    AVTimecode tc;
    ASSERT_EQ(av_timecode_init(&tc, family.rate, family.flags, 0, nullptr), 0);
    // The peer writes ';' before the frames of a drop-frame count and ':'
    // elsewhere, as this module does; nothing needs translating.
    ForCountsOfADay(family, [&](int n) {
        char peer[AV_TIMECODE_STR_SIZE];
        av_timecode_make_string(&tc, peer, n);
        CString text;
        FramesToTimecode(family.standard, static_cast<unsigned int>(n), text);
        ASSERT_EQ(text.ToUtf8(), peer) << family.name << ": " << n;
    });
}

TEST_P(TimecodePeer, ReadsTheSameCount)
{
    const PeerFamily& family = GetParam();
    ForCountsOfADay(family, [&](int n) {
        CString text;
        FramesToTimecode(family.standard, static_cast<unsigned int>(n), text);
        AVTimecode tc;
        ASSERT_EQ(av_timecode_init_from_string(&tc, family.rate, text.ToUtf8().c_str(), nullptr), 0) << text.ToUtf8();
        ASSERT_EQ(TimecodeToFrames(text, family.standard), tc.start) << family.name << ": " << text.ToUtf8();
    });
}

INSTANTIATE_TEST_SUITE_P(Families, TimecodePeer, testing::ValuesIn(kPeerFamilies),
                         [](const testing::TestParamInfo<PeerFamily>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });

}  // namespace
