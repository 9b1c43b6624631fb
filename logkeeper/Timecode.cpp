#include "logkeeper/Timecode.h"

#include "host/KXVideoStandard.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace {

// The constants of one frame-rate family. In a drop-frame family the first
// minute of every ten keeps all its labels and each of the other nine leaves
// out the first nDroppedLabels frame labels of its second 00.
struct STimecodeFamily {
    UINT nFramesPerSecond;
    UINT nFramesPerFirstMinute;
    UINT nFramesPerMinute;
    UINT nFramesPerTenMinutes;
    UINT nFramesPerHour;
    UINT nDroppedLabels;
    WCHAR chFrameSeparator;
};

constexpr STimecodeFamily g_family25 = {25, 1500, 1500, 15000, 90000, 0, u':'};
constexpr STimecodeFamily g_family2997Drop = {30, 1800, 1798, 17982, 107892, 2, u';'};
constexpr STimecodeFamily g_family30 = {30, 1800, 1800, 18000, 108000, 0, u':'};
constexpr STimecodeFamily g_family24 = {24, 1440, 1440, 14400, 86400, 0, u':'};
constexpr STimecodeFamily g_family50 = {50, 3000, 3000, 30000, 180000, 0, u':'};
constexpr STimecodeFamily g_family5994Drop = {60, 3600, 3596, 35964, 215784, 4, u';'};

// ---- Frame count to text -------------------------------------------------

struct SLabel {
    UINT nHours;
    UINT nMinutes;
    UINT nSeconds;
    UINT nFrames;
};

SLabel NonDropLabel(const STimecodeFamily& family, UINT n) {
    SLabel label;
    label.nHours = n / family.nFramesPerHour;
    UINT r = n % family.nFramesPerHour;
    label.nMinutes = r / family.nFramesPerMinute;
    r %= family.nFramesPerMinute;
    label.nSeconds = r / family.nFramesPerSecond;
    label.nFrames = r % family.nFramesPerSecond;
    return label;
}

SLabel DropFrameLabel(const STimecodeFamily& family, UINT n) {
    SLabel label;
    label.nHours = n / family.nFramesPerHour;
    UINT r = n % family.nFramesPerHour;
    label.nMinutes = 10 * (r / family.nFramesPerTenMinutes);
    r %= family.nFramesPerTenMinutes;
    UINT x = r;
    if (r >= family.nFramesPerFirstMinute) {
        r -= family.nFramesPerFirstMinute;
        label.nMinutes += r / family.nFramesPerMinute + 1;
        x = r % family.nFramesPerMinute + family.nDroppedLabels;
    }
    label.nSeconds = x / family.nFramesPerSecond;
    label.nFrames = x % family.nFramesPerSecond;
    return label;
}

// Writes a value below 100 as two digits.
WCHAR* WriteTwoDigits(WCHAR* p, UINT n) {
    p[0] = static_cast<WCHAR>(u'0' + n / 10);
    p[1] = static_cast<WCHAR>(u'0' + n % 10);
    return p + 2;
}

// Writes hours with at least two digits; a 32-bit count has at most five.
WCHAR* WriteHours(WCHAR* p, UINT nHours) {
    if (nHours < 100) return WriteTwoDigits(p, nHours);
    WCHAR szDigits[10];
    int nDigits = 0;
    for (; nHours != 0; nHours /= 10) szDigits[nDigits++] = static_cast<WCHAR>(u'0' + nHours % 10);
    while (nDigits > 0) *p++ = szDigits[--nDigits];
    return p;
}

// ---- Text to frame count -------------------------------------------------

constexpr int g_nFixedLength = 11;

// The fields as read. Minutes, seconds and frames stay signed: a field made
// of characters that are no digits may be negative. Hours only ever enter
// sums and products, so they are kept modulo 2^32.
struct SFields {
    UINT nHours;
    int nMinutes;
    int nSeconds;
    int nFrames;
};

int TwoCharacterField(LPCWSTR p) { return 10 * (p[0] - u'0') + (p[1] - u'0'); }

bool IsDigit(WCHAR ch) { return ch >= u'0' && ch <= u'9'; }

// The number of characters before the end of the text, counting at most nLimit.
int BoundedLength(LPCWSTR psz, int nLimit) {
    int n = 0;
    while (n < nLimit && psz[n] != 0) ++n;
    return n;
}

void ReadMinutesSecondsFrames(LPCWSTR pAfterHours, SFields& fields) {
    fields.nMinutes = TwoCharacterField(pAfterHours + 1);
    fields.nSeconds = TwoCharacterField(pAfterHours + 4);
    fields.nFrames = TwoCharacterField(pAfterHours + 7);
}

SFields ReadFixedFields(LPCWSTR psz) {
    SFields fields;
    fields.nHours = static_cast<UINT>(TwoCharacterField(psz));
    ReadMinutesSecondsFrames(psz + 2, fields);
    return fields;
}

// The leading digits of a longer text when they are more than two and are
// followed by a separator and the eight characters of minutes, seconds and
// frames; otherwise 0, and the text is read by the fixed positions.
int LongHourDigits(LPCWSTR psz) {
    int nDigits = 0;
    while (IsDigit(psz[nDigits])) ++nDigits;
    if (nDigits <= 2 || psz[nDigits] == 0) return 0;
    return BoundedLength(psz + nDigits + 1, 8) == 8 ? nDigits : 0;
}

SFields ReadLongFields(LPCWSTR psz, int nHourDigits) {
    SFields fields;
    fields.nHours = 0;
    for (int i = 0; i < nHourDigits; ++i) fields.nHours = fields.nHours * 10 + static_cast<UINT>(psz[i] - u'0');
    ReadMinutesSecondsFrames(psz + nHourDigits, fields);
    return fields;
}

// Sums and products are taken modulo 2^32 in unsigned arithmetic, which
// gives the count of a well-formed text exactly and a defined value for any
// other; conversions from int to UINT are modular.
UINT NonDropCount(const STimecodeFamily& family, const SFields& fields) {
    UINT nMinutes = fields.nHours * 60 + static_cast<UINT>(fields.nMinutes);
    UINT nSeconds = nMinutes * 60 + static_cast<UINT>(fields.nSeconds);
    return nSeconds * family.nFramesPerSecond + static_cast<UINT>(fields.nFrames);
}

UINT DropFrameCount(const STimecodeFamily& family, const SFields& fields) {
    const int nMinuteInBlock = fields.nMinutes % 10;
    const UINT nBlocks = 6 * fields.nHours + static_cast<UINT>(fields.nMinutes / 10);
    int nFrames = fields.nFrames;
    // A dropped label names the first frame that a dropped minute has.
    if (nMinuteInBlock != 0 && fields.nSeconds == 0 && nFrames >= 0 &&
        nFrames < static_cast<int>(family.nDroppedLabels))
        nFrames = static_cast<int>(family.nDroppedLabels);
    return static_cast<UINT>(nFrames) + static_cast<UINT>(fields.nSeconds) * family.nFramesPerSecond +
           static_cast<UINT>(nMinuteInBlock) * family.nFramesPerMinute + nBlocks * family.nFramesPerTenMinutes;
}

// ---- The standards --------------------------------------------------------

// One family's conversions, made for its constants so that every division
// is by a constant.
struct STimecodeCodec {
    const STimecodeFamily* pFamily;
    SLabel (*pfnLabel)(UINT nFrames);
    UINT (*pfnCount)(const SFields& fields);
};

template <const STimecodeFamily& family>
SLabel LabelOf(UINT nFrames) {
    return family.nDroppedLabels != 0 ? DropFrameLabel(family, nFrames) : NonDropLabel(family, nFrames);
}

template <const STimecodeFamily& family>
UINT CountOf(const SFields& fields) {
    return family.nDroppedLabels != 0 ? DropFrameCount(family, fields) : NonDropCount(family, fields);
}

template <const STimecodeFamily& family>
constexpr STimecodeCodec g_codec = {&family, &LabelOf<family>, &CountOf<family>};

struct SStandardCodec {
    uint32_t dwStandard;
    const STimecodeCodec* pCodec;
};

// Every known standard and its family, in ascending order of value.
// clang-format off
constexpr std::array<SStandardCodec, 26> g_arrStandards = {{
    {0x00000001, &g_codec<g_family25>},
    {0x00000002, &g_codec<g_family2997Drop>},
    {0x00000004, &g_codec<g_family30>},
    {0x00000008, &g_codec<g_family25>},
    {0x00000010, &g_codec<g_family25>},
    {0x00000020, &g_codec<g_family2997Drop>},
    {0x00000040, &g_codec<g_family30>},
    {0x00000100, &g_codec<g_family25>},
    {0x00000200, &g_codec<g_family24>},
    {0x00000400, &g_codec<g_family50>},
    {0x00000800, &g_codec<g_family5994Drop>},
    {0x00001000, &g_codec<g_family2997Drop>},
    {0x00002000, &g_codec<g_family24>},
    {0x00004000, &g_codec<g_family24>},
    {0x00008000, &g_codec<g_family25>},
    {0x00010000, &g_codec<g_family2997Drop>},
    {0x00020000, &g_codec<g_family30>},
    {0x00080000, &g_codec<g_family24>},
    {0x00100000, &g_codec<g_family24>},
    {0x00200000, &g_codec<g_family25>},
    {0x00400000, &g_codec<g_family2997Drop>},
    {0x00800000, &g_codec<g_family30>},
    {0x02000000, &g_codec<g_family24>},
    {0x08000000, &g_codec<g_family25>},
    {0x10000000, &g_codec<g_family2997Drop>},
    {0x20000000, &g_codec<g_family30>},
}};
// clang-format on

constexpr bool IsAscending() {
    for (size_t i = 1; i < g_arrStandards.size(); ++i)
        if (g_arrStandards[i - 1].dwStandard >= g_arrStandards[i].dwStandard) return false;
    return true;
}
static_assert(IsAscending(), "the standard table is searched by halving");

// The codec of a standard, looked up by its whole value; nullptr for a value
// that is no known standard.
const STimecodeCodec* FindCodec(KX_VIDEO_STANDARD enumStandard) {
    const uint32_t dwStandard = enumStandard;
    const auto it = std::lower_bound(g_arrStandards.begin(), g_arrStandards.end(), dwStandard,
                                     [](const SStandardCodec& entry, uint32_t dw) { return entry.dwStandard < dw; });
    if (it == g_arrStandards.end() || it->dwStandard != dwStandard) return nullptr;
    return it->pCodec;
}

}  // namespace

void FramesToTimecode(KX_VIDEO_STANDARD enumStandard, unsigned int nFrames, CString& strTimecode) {
    const STimecodeCodec* pCodec = FindCodec(enumStandard);
    if (pCodec == nullptr) return;
    const SLabel label = pCodec->pfnLabel(nFrames);

    WCHAR szText[16];
    WCHAR* p = WriteHours(szText, label.nHours);
    *p++ = u':';
    p = WriteTwoDigits(p, label.nMinutes);
    *p++ = u':';
    p = WriteTwoDigits(p, label.nSeconds);
    *p++ = pCodec->pFamily->chFrameSeparator;
    p = WriteTwoDigits(p, label.nFrames);

    // Callers pass an empty string, which takes the text with one allocation;
    // a string written before keeps its buffer and is overwritten in place.
    const int nLength = static_cast<int>(p - szText);
    if (strTimecode.IsEmpty()) {
        strTimecode = CString(szText, nLength);
        return;
    }
    std::copy(szText, p, strTimecode.GetBuffer(nLength));
    strTimecode.ReleaseBuffer(nLength);
}

int TimecodeToFrames(LPCWSTR pszTimecode, KX_VIDEO_STANDARD enumStandard) {
    const STimecodeCodec* pCodec = FindCodec(enumStandard);
    if (pCodec == nullptr || pszTimecode == nullptr) return 0;
    // A short text is what an entry saved under an unknown standard holds
    // (its in and out texts are empty): no timecode, frame 0.
    const int nLength = BoundedLength(pszTimecode, g_nFixedLength + 1);
    if (nLength < g_nFixedLength) return 0;

    const int nHourDigits = nLength > g_nFixedLength ? LongHourDigits(pszTimecode) : 0;
    const SFields fields = nHourDigits != 0 ? ReadLongFields(pszTimecode, nHourDigits) : ReadFixedFields(pszTimecode);
    return static_cast<int>(pCodec->pfnCount(fields));
}
