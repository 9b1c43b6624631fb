/*
 * Gives a clip that is being added a story document when its attributes bring none.
 * WithStoryDocument looks for the basic-info key and, only when it is absent, has NewStoryDocument
 * build the XML from a fresh GUID and the creation time. A failed build is passed on as an empty
 * string.
 */
#include "workstation/library/StoryDocument.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "tonggao/DateTimeText.h"
#include "tonggao/TongGaoData.h"
#include "tonggao/TongGaoXml.h"
#include "workstation/library/ClipGuid.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/LibraryStore.h"

namespace workstation::library {

namespace {

// Failure is carried in the status field, not thrown. Fractions of a second are dropped: 1999 ms
// becomes second 1.
DateTimeValue LocalDateTime(std::int64_t ms)
{
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    DateTimeValue value{};
    if (!localtime_r(&seconds, &local)) {
        value.status = DateTimeValue::invalid;
        return value;
    }
    // tm counts years from 1900 and months from 0, so tm_year 126 and tm_mon 0 become 2026 and 1.
    // The weekday stands before the day in SYSTEMTIME. tm_sec can be 60 in a leap second and is
    // held at 59.
    const SYSTEMTIME st = {static_cast<WORD>(local.tm_year + 1900),
                           static_cast<WORD>(local.tm_mon + 1),
                           static_cast<WORD>(local.tm_wday),
                           static_cast<WORD>(local.tm_mday),
                           static_cast<WORD>(local.tm_hour),
                           static_cast<WORD>(local.tm_min),
                           static_cast<WORD>(std::min(local.tm_sec, 59)),
                           0};
    value.status = DateTimeFromSystemTime(st, value) ? DateTimeValue::valid : DateTimeValue::invalid;
    return value;
}

}  // namespace

std::u16string NewStoryDocument(std::int64_t createdMs)
{
    TongGaoData data;
    data.guidID = GuidFromText(CString::FromUtf8(NewClipGuid()));
    data.odtCreateTime = LocalDateTime(createdMs);
    CString xml;
    if (BuildTongGaoXml(data, xml) != S_OK)
        return {};
    return xml.Str();
}

std::vector<ClipAttribute> WithStoryDocument(const std::vector<ClipAttribute>& attributes, std::int64_t createdMs)
{
    // Only the key is tested, so a basic-info attribute with an empty value also counts as given.
    const bool hasDocument = std::any_of(attributes.begin(), attributes.end(), [](const ClipAttribute& attribute) {
        return attribute.key == kBasicInfoAttributeKey;
    });
    if (hasDocument)
        return attributes;
    std::u16string document = NewStoryDocument(createdMs);
    // Without the XML component the clip is still added; the exports then name it by its clip GUID.
    if (document.empty())
        return attributes;
    std::vector<ClipAttribute> withDocument;
    withDocument.reserve(attributes.size() + 1);
    // The new document goes first; the given attributes follow in their own order.
    withDocument.push_back({kBasicInfoAttributeKey, std::move(document)});
    withDocument.insert(withDocument.end(), attributes.begin(), attributes.end());
    return withDocument;
}

}  // namespace workstation::library
