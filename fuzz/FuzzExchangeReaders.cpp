// The readers of the shot-log exchange formats on any file, for a clip of any listed standard:
//  - reading never crashes; a malformed file gives an error and neither entries nor losses;
//  - every entry read lies within the clip and ends at or after its start;
//  - what was read writes out again in the same format, and that file reads without error.
// Input: a byte that picks the format, a byte that picks the standard, then the file.

#include <cstdint>
#include <string>

#include "fuzz/FuzzInput.h"
#include "workstation/exchange/ExchangeFormats.h"

namespace {

using namespace workstation::exchange;

void Check(bool ok, const char* what)
{
    if (!ok)
        tgfuzz::Fail(what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tgfuzz::ByteReader reader(data, size);
    static const char* const kFormats[] = {"edl", "edl-markers", "fcpxml", "otio", "srt", "vtt", "tsv", "csv"};
    static const std::uint32_t kStandards[] = {1, 2, 4, 0x200, 0x400, 0x800};
    const ExchangeFormat& format = *FindExchangeFormat(kFormats[reader.Byte() % std::size(kFormats)]);
    ClipLog clip;
    clip.guid = "0F5C1A2B-3D4E-4F50-8162-738495A6B7C8";
    clip.name = "clip";
    clip.standard = kStandards[reader.Byte() % std::size(kStandards)];
    clip.lengthFrames = 108000;
    const std::string file(reinterpret_cast<const char*>(reader.Rest()), reader.RestSize());

    const Imported read = ReadFormat(format, clip, file);
    if (!read.Ok()) {
        Check(read.entries.empty() && read.losses.empty(), "a malformed file gave entries");
        return 0;
    }
    for (const Entry& entry : read.entries)
        Check(entry.in >= 0 && entry.in <= entry.out && entry.out <= 108000, "an entry outside the clip");

    clip.entries = read.entries;
    std::string error;
    const Exported written = WriteFormat(format, clip, {}, error);
    Check(error.empty(), "the entries read could not be written");
    const Imported again = ReadFormat(format, clip, written.text);
    Check(again.Ok(), "what was written does not read");
    Check(again.entries.size() <= read.entries.size(), "reading again gave more entries");
    return 0;
}
