// A clip's stored documents as the desk and `tgedit show` read them: the basic-info attribute
// (a TongGao document, or anything) and the log attribute (a content string, or anything),
// each any UTF-16 text with lone surrogates and NULs, under any video standard:
//  - reading never crashes, and says a document is there exactly when its attribute is;
//  - a readable TongGao record, and every log line, write out as JSON (broken text replaced),
//    and that JSON reads back.
// Input: a byte that picks the standard, two length bytes for the basic-info text, then the
// texts (see FuzzInput.h for how bytes become text); an empty text is an absent attribute.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz/FuzzInput.h"
#include "workstation/library/ClipDocuments.h"
#include "workstation/library/DemoClips.h"

namespace {

using namespace workstation;
using namespace workstation::library;

void Check(bool ok, const char* what)
{
    if (!ok)
        tgfuzz::Fail(what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tgfuzz::ByteReader reader(data, size);
    static const std::uint32_t kStandards[] = {0, 1, 2, 4, 8, 16, 32, 64, 0x100, 0x200, 0x400, 3};
    const std::uint32_t standard = kStandards[reader.Byte() % std::size(kStandards)];
    const std::size_t split = std::min<std::size_t>(reader.Byte() | (reader.Byte() << 8), reader.RestSize());
    const std::u16string basic = tgfuzz::FuzzText(reader.Rest(), split);
    const std::u16string log = tgfuzz::FuzzText(reader.Rest() + split, reader.RestSize() - split);
    ClipAttributes attributes;
    if (!basic.empty())
        attributes[kBasicInfoAttributeKey] = basic;
    if (!log.empty())
        attributes[kLogAttributeKey] = log;

    const ClipDocuments documents = ReadClipDocuments(attributes, standard);
    Check(documents.hasTongGao == !basic.empty(), "a TongGao document found or lost");
    Check(documents.hasLog == !log.empty(), "a log found or lost");
    Check(!documents.tongGaoReadable || documents.hasTongGao, "a record read from nothing");
    Check(!documents.logDamaged || documents.hasLog, "a damaged log that is not there");
    const nlohmann::json json = ClipDocumentsJson(documents);
    const std::string text = json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    Check(nlohmann::json::accept(text), "the documents' JSON does not read back");
    if (documents.tongGaoReadable) {
        for (const auto& [name, value] : TongGaoFieldTexts(documents.tongGao))
            Check(!name.empty(), "a field without a name");
    }
    return 0;
}
