// Timecodes under every listed video standard and some unlisted values:
//  - a count the formatter wrote reads back as that count (signed), and
//    writing over a string that held text gives the same text as writing into
//    an empty one; under an unlisted value nothing is written and every text
//    reads as 0;
//  - any text, given in a heap block of exactly its length and terminator, is
//    read without touching memory beyond it; a text shorter than 11 characters
//    reads as 0; a text in the form the formatter writes (two-digit hours,
//    fields in range, the family's separators, no dropped label) reads as a
//    count that writes the same text again.
//
// Input: 4 bytes frame count, 4 bytes an extra standard value, then the text.

#include <memory>

#include "fuzz/FuzzInput.h"
#include "logkeeper/Timecode.h"

namespace {

struct SFamily {
    unsigned fps;
    unsigned dropped;  // labels left out at the start of most minutes
};

constexpr SFamily k25{25, 0}, k2997{30, 2}, k30{30, 0}, k24{24, 0}, k50{50, 0}, k5994{60, 4};

struct SListed {
    uint32_t value;
    SFamily family;
};

const SListed kListed[] = {
    {0x00000001, k25},   {0x00000002, k2997}, {0x00000004, k30}, {0x00000008, k25}, {0x00000010, k25},
    {0x00000020, k2997}, {0x00000040, k30},   {0x00000100, k25}, {0x00000200, k24}, {0x00000400, k50},
    {0x00000800, k5994}, {0x00001000, k2997}, {0x00002000, k24}, {0x00004000, k24}, {0x00008000, k25},
    {0x00010000, k2997}, {0x00020000, k30},   {0x00080000, k24}, {0x00100000, k24}, {0x00200000, k25},
    {0x00400000, k2997}, {0x00800000, k30},   {0x02000000, k24}, {0x08000000, k25}, {0x10000000, k2997},
    {0x20000000, k30},
};

const uint32_t kUnlisted[] = {0,          0x80,       0x200, 0x40000, 0x01000000, 0x04000000,
                              0x40000000, 0x80000000, 0x3,   0x401,   0xFFFFFFFF};

const SListed* FindListed(uint32_t value)
{
    for (const auto& s : kListed)
        if (s.value == value)
            return &s;
    return nullptr;
}

KX_VIDEO_STANDARD Standard(uint32_t value)
{
    return static_cast<KX_VIDEO_STANDARD>(value);
}

int ParseInExactBlock(const std::u16string& text, uint32_t standard)
{
    auto block = std::make_unique<char16_t[]>(text.size() + 1);
    std::copy(text.begin(), text.end(), block.get());
    block[text.size()] = 0;
    return TimecodeToFrames(block.get(), Standard(standard));
}

bool Digits(const std::u16string& t, size_t at)
{
    return t[at] >= u'0' && t[at] <= u'9' && t[at + 1] >= u'0' && t[at + 1] <= u'9';
}
unsigned Field(const std::u16string& t, size_t at)
{
    return 10u * (t[at] - u'0') + (t[at + 1] - u'0');
}

// The text as the formatter writes it with two-digit hours.
bool IsWrittenForm(const std::u16string& t, const SFamily& f)
{
    if (t.size() != 11 || t[2] != u':' || t[5] != u':' || t[8] != (f.dropped ? u';' : u':'))
        return false;
    if (!Digits(t, 0) || !Digits(t, 3) || !Digits(t, 6) || !Digits(t, 9))
        return false;
    const unsigned m = Field(t, 3), s = Field(t, 6), fr = Field(t, 9);
    if (m >= 60 || s >= 60 || fr >= f.fps)
        return false;
    return !(f.dropped && m % 10 != 0 && s == 0 && fr < f.dropped);
}

void CheckCount(uint32_t standard, uint32_t frames)
{
    const SListed* listed = FindListed(standard);
    CString text;
    FramesToTimecode(Standard(standard), frames, text);
    if (!listed) {
        tgfuzz::Check(text.IsEmpty(), "an unlisted standard wrote a timecode", text);
        CString kept(u"kept");
        FramesToTimecode(Standard(standard), frames, kept);
        tgfuzz::Check(kept == u"kept", "an unlisted standard changed the string", kept);
        return;
    }
    tgfuzz::Check(text.GetLength() >= 11, "a written timecode is too short", text);
    tgfuzz::Check(ParseInExactBlock(text.Str(), standard) == static_cast<int>(frames),
                  "a written timecode does not read back", text);
    CString over(u"99:99:99:99 and some more text");
    FramesToTimecode(Standard(standard), frames, over);
    tgfuzz::Check(over == text, "writing over a string gives another text", over + u" / " + text);
}

void CheckText(const std::u16string& text, uint32_t standard)
{
    const int frames = ParseInExactBlock(text, standard);
    const SListed* listed = FindListed(standard);
    const size_t length = text.find(u'\0') == std::u16string::npos ? text.size() : text.find(u'\0');
    if (!listed || length < 11) {
        tgfuzz::Check(frames == 0, "no timecode read as a count", CString(text));
        return;
    }
    if (!IsWrittenForm(text, listed->family))
        return;
    CString again;
    FramesToTimecode(Standard(standard), static_cast<unsigned>(frames), again);
    tgfuzz::Check(again.Str() == text, "a timecode in written form does not write back the same",
                  CString(text) + u" / " + again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tgfuzz::ByteReader in(data, size);
    const uint32_t frames = in.U32();
    const uint32_t extra = in.U32();
    const std::u16string text = tgfuzz::FuzzText(in.Rest(), in.RestSize());
    for (const auto& s : kListed) {
        CheckCount(s.value, frames);
        CheckText(text, s.value);
    }
    for (uint32_t value : kUnlisted) {
        CheckCount(value, frames);
        CheckText(text, value);
    }
    CheckCount(extra, frames);
    CheckText(text, extra);
    return 0;
}
