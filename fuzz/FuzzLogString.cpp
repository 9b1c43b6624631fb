// The log attribute string, read as the log page reads it (the content
// string, then the entries four strings at a time) under a standard the
// input picks: one of each frame-rate family, or a value that is no standard:
//  - any text gives LogEntryCount of its strings as entries, and the strings
//    are those of the content string; a text read whole formats back to itself;
//  - the entries of any text format into a log string that reads as the
//    same entries;
//  - entries made from the input (any counts and texts) format into a log
//    string that reads as the same entries; under no standard their points
//    read as 0.
//
// Input: 1 byte picks the standard; the rest is the text, and also 1 byte
// entry count and 8 bytes per entry for the made entries' points followed by
// their texts, cut at U+001E.

#include "fuzz/FuzzInput.h"
#include "host/KXResData.h"
#include "logkeeper/LogString.h"

namespace {

using tgfuzz::Check;

const uint32_t kStandards[] = {
    0x00000001, 0x00000002, 0x00000004, 0x00000200, 0x00000400, 0x00000800,  // 25, 29.97 DF, 30, 24, 50, 59.94 DF
    0x10000000,                                                              // another 29.97 DF
    0x0,        0x00000003, 0x80000000,                                      // no standard
};

KX_VIDEO_STANDARD Standard(uint32_t value)
{
    return static_cast<KX_VIDEO_STANDARD>(value);
}

bool IsListed(uint32_t value)
{
    return value != 0 && (value & (value - 1)) == 0 && value != 0x80000000;
}

bool SameEntries(const CLogDataArray& a, const CLogDataArray& b)
{
    if (a.GetSize() != b.GetSize())
        return false;
    for (int i = 0; i < a.GetSize(); ++i) {
        if (a[i].nInPoint != b[i].nInPoint || a[i].nOutPoint != b[i].nOutPoint ||
            a[i].strSoundBite != b[i].strSoundBite || a[i].strLogNote != b[i].strLogNote)
            return false;
    }
    return true;
}

void CheckFormatsBack(const CLogDataArray& entries, uint32_t standard, const CString& context)
{
    const CString text = FormatLogString(entries, Standard(standard));
    CStringArray strings;
    CLogDataArray back;
    const int n = ParseLogString(text, Standard(standard), strings, back);
    Check(n == entries.GetSize() && SameEntries(entries, back), "a formatted log reads as other entries",
          context + u"\nformatted as\n" + text);
}

void CheckText(const CString& text, uint32_t standard)
{
    CStringArray strings;
    CLogDataArray entries;
    const int n = ParseLogString(text, Standard(standard), strings, entries);
    Check(n == entries.GetSize() && n == LogEntryCount(strings.GetSize()), "wrong number of entries", text);

    CString copy = text;
    CStringArray direct;
    const LONG result = KXEParseContentString(copy, direct);
    Check(direct.GetSize() == strings.GetSize(), "the log holds other strings than its content string", text);
    for (int i = 0; i < direct.GetSize(); ++i)
        Check(direct[i] == strings[i], "a string differs", text);
    if (result == 0 && text != u"0:")
        Check(KXEFormatContentString(direct) == text, "a content string read whole formats to another", text);

    for (int i = 0; i < n; ++i) {
        Check(entries[i].strSoundBite == (4 * i + 2 < strings.GetSize() ? strings[4 * i + 2] : CString()),
              "an entry's soundbite is not its third string", text);
        Check(entries[i].strLogNote == (4 * i + 3 < strings.GetSize() ? strings[4 * i + 3] : CString()),
              "an entry's note is not its fourth string", text);
        if (!IsListed(standard))
            Check(entries[i].nInPoint == 0 && entries[i].nOutPoint == 0, "a point read under no standard", text);
    }
    CheckFormatsBack(entries, standard, text);
}

void CheckMadeEntries(const uint8_t* data, size_t size, uint32_t standard)
{
    tgfuzz::ByteReader in(data, size);
    CLogDataArray entries;
    const int count = in.Byte() % 8;
    for (int i = 0; i < count; ++i) {
        SLOGDATA entry;
        entry.nInPoint = static_cast<int>(in.U32());
        entry.nOutPoint = static_cast<int>(in.U32());
        entries.Add(entry);
    }
    const std::u16string text = tgfuzz::FuzzText(in.Rest(), in.RestSize());
    size_t start = 0;
    for (int i = 0; i < 2 * count && start <= text.size(); ++i) {
        const size_t cut = text.find(u'\u001E', start);
        const CString part(text.substr(start, cut == std::u16string::npos ? std::u16string::npos : cut - start));
        (i % 2 ? entries[i / 2].strLogNote : entries[i / 2].strSoundBite) = part;
        start = cut == std::u16string::npos ? text.size() + 1 : cut + 1;
    }
    if (!IsListed(standard)) {
        for (int i = 0; i < entries.GetSize(); ++i)
            entries[i].nInPoint = entries[i].nOutPoint = 0;
    }
    CheckFormatsBack(entries, standard, CString(u"entries made from the input"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint32_t standard = kStandards[data[0] % (sizeof kStandards / sizeof kStandards[0])];
    const CString text(tgfuzz::FuzzText(data + 1, size - 1));
    CheckText(text, standard);
    CheckMadeEntries(data + 1, size - 1, standard);
    return 0;
}
