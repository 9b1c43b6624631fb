// The desk server's event body, read as the server reads it (JSON, then the
// event check):
//  - no text makes the parser throw anything but a json::exception (which
//    the server answers as malformed) or makes the check throw, and every answer (the refusal text or the checked
//    fields) can be written as JSON;
//  - a parsed body writes and reads back as the same JSON value;
//  - an accepted event, written back as the page posts it, keeps only fields
//    of the body, unchanged, with its type and action; each number field lies
//    in its range; those fields, posted again, are accepted as the same event.

#include <cstdint>
#include <map>
#include <string>

#include "fuzz/FuzzInput.h"
#include "workstation/server/DeskEventSchema.h"

namespace {

using nlohmann::json;
using workstation::server::DeskEvent;
using workstation::server::SchemaError;

[[noreturn]] void Fail(const char* what, const std::string& detail)
{
    tgfuzz::Fail(what, CString::FromUtf8(detail));
}

void Check(bool ok, const char* what, const std::string& detail)
{
    if (!ok)
        Fail(what, detail);
}

struct Range {
    int64_t min, max;
};

// The ranges of the number fields, whichever event carries them.
const std::map<std::string, Range> kRanges = {
    {"hwnd", {0, (int64_t{1} << 53) - 1}},
    {"index", {0, INT32_MAX}},
    {"row", {-1, INT32_MAX}},
    {"pos", {INT32_MIN, INT32_MAX}},
    {"code", {0, 8}},
    {"seconds", {0, 86399}},
    {"year", {100, 9999}},
    {"month", {1, 12}},
    {"day", {1, 31}},
    {"frame", {0, INT32_MAX}},
    {"frames", {INT32_MIN, INT32_MAX}},
};

bool InRange(const json& value, Range range)
{
    if (value.is_number_unsigned())
        return value.get<uint64_t>() <= static_cast<uint64_t>(range.max);
    if (!value.is_number_integer())
        return false;
    const int64_t n = value.get<int64_t>();
    return n >= range.min && n <= range.max;
}

bool IsRealDay(int64_t y, int64_t m, int64_t d)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

void CheckAccepted(const json& body, const DeskEvent& event, const std::string& text)
{
    const json fields = workstation::server::DeskEventJson(event);
    const std::string_view type = workstation::server::DeskEventType(event.input);
    Check(fields.is_object(), "checked fields are no object", text);
    Check(fields.value("type", json()) == type && body.at("type") == type, "the checked type is not the body's", text);
    if (fields.contains("action"))
        Check(body.at("action") == fields.at("action"), "the checked action is not the body's", text);
    for (const auto& [key, value] : fields.items()) {
        Check(body.contains(key) && body.at(key) == value, "a checked field is not the body's", text);
        if (key == "value" && type == "standard") {
            Check(InRange(value, {0, UINT32_MAX}), "a standard out of range", text);
        } else if (key == "key") {
            Check(value == "Enter" || value == "Escape" || InRange(value, {1, 254}), "a key out of range", text);
        } else if (const auto it = kRanges.find(key); it != kRanges.end()) {
            Check(InRange(value, it->second), "a number field out of range", text);
        }
    }
    if (type == "date")
        Check(IsRealDay(fields.at("year").get<int64_t>(), fields.at("month").get<int64_t>(),
                        fields.at("day").get<int64_t>()),
              "a date that is no day was accepted", text);
    (void)fields.dump();

    const auto again = workstation::server::ValidateDeskEvent(fields);
    const auto* same = std::get_if<DeskEvent>(&again);
    Check(same && *same == event && workstation::server::DeskEventJson(*same) == fields,
          "checked fields posted again give another outcome", text);
}

void CheckBody(const std::string& text)
{
    json body;
    try {
        body = json::parse(text);
    } catch (const json::exception&) {
        return;  // 400
    }
    Check(json::parse(body.dump()) == body, "a body does not write and read back the same", text);
    const auto checked = workstation::server::ValidateDeskEvent(body);
    if (const auto* error = std::get_if<SchemaError>(&checked)) {
        Check(!error->error.empty(), "a refusal without a reason", text);
        (void)json{{"error", error->error}}.dump();
        return;
    }
    CheckAccepted(body, std::get<DeskEvent>(checked), text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        CheckBody(text);
    } catch (const std::exception& e) {
        Fail("an exception escaped", text + "\n" + e.what());
    }
    return 0;
}
