#include "workstation/server/DeskEventSchema.h"

#include <cctype>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace workstation {

namespace {

using nlohmann::json;

enum class FieldKind {
    Integer,  // a JSON integer within [min, max]
    Text,     // any JSON string
    Guid,     // GUID text: 8-4-4-4-12 hex digits, no braces
    Key,      // "Enter", "Escape", or a virtual-key number within [min, max]
    Choice,   // one of the listed strings
    Name,     // a short name of letters and digits (a desk's run)
    GuidOrEmpty,  // GUID text, or "" for none
};

struct FieldRule {
    std::string_view name;
    FieldKind kind;
    bool required = true;
    std::int64_t min = 0;
    std::int64_t max = 0;
    std::vector<std::string_view> choices = {};
};

// A type with actions has one rule per action; the fields are those the action needs.
struct EventRule {
    std::string_view type;
    std::string_view action;
    std::vector<FieldRule> fields;
};

constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kUInt32Max = std::numeric_limits<std::uint32_t>::max();
// Handles travel through the page's JavaScript numbers, which are exact up to 2^53 - 1.
constexpr std::int64_t kHandleMax = (std::int64_t{1} << 53) - 1;
constexpr std::int64_t kLastSecondOfDay = 24 * 60 * 60 - 1;
constexpr std::int64_t kLastScrollCode = 8;  // SB_LINELEFT 0 ... SB_ENDSCROLL 8

const FieldRule kHwnd{"hwnd", FieldKind::Integer, true, 0, kHandleMax};
const FieldRule kClip{"clip", FieldKind::Guid};
// A window's frame stays big enough to hold its caption's boxes.
constexpr std::int64_t kLargestFrame = 16384;
const FieldRule kFrameWidth{"width", FieldKind::Integer, true, 120, kLargestFrame};
const FieldRule kFrameHeight{"height", FieldKind::Integer, true, 60, kLargestFrame};

// What any event may name about what it was made against: the revision the page had drawn,
// the run of tgedit it was drawn from, the clip the edit window showed ("" none) and, for
// typing, the box's text the typing started from; and the page that sends it.
const std::vector<FieldRule> kMadeAgainst = {
    {"since", FieldKind::Integer, false, 0, kHandleMax},
    {"desk", FieldKind::Name, false},
    {"page", FieldKind::Name, false},
    {"loaded", FieldKind::GuidOrEmpty, false},
};
const FieldRule kWas{"was", FieldKind::Text, false};

const std::vector<EventRule> kEventRules = {
    {"click", "", {kHwnd}},
    {"text", "", {kHwnd, {"text", FieldKind::Text}, kWas}},
    {"key", "", {kHwnd, {"key", FieldKind::Key, true, 1, 254}}},
    {"tab", "", {kHwnd, {"index", FieldKind::Integer, true, 0, kInt32Max}}},
    {"row", "", {kHwnd, {"row", FieldKind::Integer, true, -1, kInt32Max}}},
    {"slider", "", {kHwnd,
                    {"pos", FieldKind::Integer, true, kInt32Min, kInt32Max},
                    {"code", FieldKind::Integer, false, 0, kLastScrollCode}}},
    {"time", "", {kHwnd, {"seconds", FieldKind::Integer, true, 0, kLastSecondOfDay}}},
    // A day the month does not have (a 30 February) is a date the user typed: the date edit
    // holds it as typed and the dialog stores it as no date.
    {"date", "", {kHwnd,
                  {"year", FieldKind::Integer, true, 100, 9999},
                  {"month", FieldKind::Integer, true, 1, 12},
                  {"day", FieldKind::Integer, true, 1, 31}}},
    {"close", "", {kHwnd}},
    // A top-level window's frame: its size by the border (the window's outer size), maximised
    // over the page's area for windows (its size), minimised, restored.
    {"frame", "size", {kHwnd, kFrameWidth, kFrameHeight}},
    {"frame", "maximize", {kHwnd, kFrameWidth, kFrameHeight}},
    {"frame", "minimize", {kHwnd}},
    {"frame", "restore", {kHwnd}},
    {"show", "", {kHwnd}},
    {"drop", "", {kClip}},
    {"view", "", {kClip}},
    {"adjust", "seek", {{"frame", FieldKind::Integer, true, 0, kInt32Max}}},
    {"adjust", "step", {{"frames", FieldKind::Integer, true, kInt32Min, kInt32Max}}},
    {"adjust", "markIn", {}},
    {"adjust", "markOut", {}},
    {"adjust", "clear", {}},
    {"answer", "", {}},
    {"standard", "", {{"value", FieldKind::Integer, true, 0, kUInt32Max}}},
    {"language", "", {{"value", FieldKind::Choice, true, 0, 0, {"zh", "en"}}}},
    {"storyboard", "openFrame", {}},
    {"storyboard", "closeFrame", {}},
    {"storyboard", "createBoard", {}},
    {"storyboard", "removeBoard", {}},
};

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

bool IsGuidText(const std::string& text)
{
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphenPlace ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

std::optional<std::string> CheckInteger(const FieldRule& rule, const json& value)
{
    const std::string name = Quoted(rule.name);
    if (!value.is_number_integer())
        return "field " + name + " must be an integer";
    // A value beyond int64 arrives as unsigned; it is out of every range here.
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() > static_cast<std::uint64_t>(rule.max))
        return "field " + name + " must be between " + std::to_string(rule.min) + " and " +
               std::to_string(rule.max);
    const auto number = value.get<std::int64_t>();
    if (number < rule.min || number > rule.max)
        return "field " + name + " must be between " + std::to_string(rule.min) + " and " +
               std::to_string(rule.max);
    return std::nullopt;
}

std::optional<std::string> CheckField(const FieldRule& rule, const json& value)
{
    const std::string name = Quoted(rule.name);
    switch (rule.kind) {
    case FieldKind::Integer:
        return CheckInteger(rule, value);
    case FieldKind::Text:
        if (!value.is_string())
            return "field " + name + " must be a string";
        return std::nullopt;
    case FieldKind::Guid:
        if (!value.is_string() || !IsGuidText(value.get<std::string>()))
            return "field " + name + " must be GUID text (8-4-4-4-12 hex digits)";
        return std::nullopt;
    case FieldKind::GuidOrEmpty:
        if (!value.is_string() || (!value.get_ref<const std::string&>().empty() &&
                                   !IsGuidText(value.get<std::string>())))
            return "field " + name + " must be GUID text (8-4-4-4-12 hex digits) or empty";
        return std::nullopt;
    case FieldKind::Name:
        if (!value.is_string() || value.get_ref<const std::string&>().size() > 64 ||
            value.get_ref<const std::string&>().find_first_not_of(
                "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-") != std::string::npos)
            return "field " + name + " must be a name of at most 64 letters, digits and '-'";
        return std::nullopt;
    case FieldKind::Key:
        if (value.is_string()) {
            const auto& key = value.get_ref<const std::string&>();
            if (key == "Enter" || key == "Escape")
                return std::nullopt;
            return "field " + name + " must be \"Enter\", \"Escape\" or a virtual-key number";
        }
        return CheckInteger(rule, value);
    case FieldKind::Choice:
        if (value.is_string())
            for (std::string_view choice : rule.choices)
                if (value.get_ref<const std::string&>() == choice)
                    return std::nullopt;
        {
            std::string list;
            for (std::string_view choice : rule.choices)
                list += (list.empty() ? "" : ", ") + Quoted(choice);
            return "field " + name + " must be one of " + list;
        }
    }
    return "field " + name + " has an unknown kind";
}

const EventRule* FindRule(std::string_view type, std::string_view action)
{
    for (const EventRule& rule : kEventRules)
        if (rule.type == type && rule.action == action)
            return &rule;
    return nullptr;
}

bool TypeHasActions(std::string_view type)
{
    for (const EventRule& rule : kEventRules)
        if (rule.type == type && !rule.action.empty())
            return true;
    return false;
}

bool TypeExists(std::string_view type)
{
    for (const EventRule& rule : kEventRules)
        if (rule.type == type)
            return true;
    return false;
}

}  // namespace

std::variant<DeskEvent, SchemaError> ValidateDeskEvent(const json& body)
{
    if (!body.is_object())
        return SchemaError{"an event must be a JSON object"};
    const auto typeIt = body.find("type");
    if (typeIt == body.end() || !typeIt->is_string())
        return SchemaError{"field \"type\" must be a string naming the event"};
    const std::string type = typeIt->get<std::string>();
    if (!TypeExists(type))
        return SchemaError{"unknown event type " + Quoted(type)};

    std::string action;
    if (TypeHasActions(type)) {
        const auto actionIt = body.find("action");
        if (actionIt == body.end() || !actionIt->is_string())
            return SchemaError{"field \"action\" must be a string for " + Quoted(type)};
        action = actionIt->get<std::string>();
    }
    const EventRule* rule = FindRule(type, action);
    if (rule == nullptr)
        return SchemaError{"unknown " + type + " action " + Quoted(action)};

    // Only the fields the event uses go on; anything else in the body is left behind here.
    json fields = json::object();
    fields["type"] = type;
    if (!action.empty())
        fields["action"] = action;
    for (const std::vector<FieldRule>* rules : {&rule->fields, &kMadeAgainst}) {
        for (const FieldRule& field : *rules) {
            const auto it = body.find(field.name);
            if (it == body.end() || it->is_null()) {
                if (field.required)
                    return SchemaError{"field " + Quoted(field.name) + " is missing"};
                continue;
            }
            if (auto error = CheckField(field, *it))
                return SchemaError{std::move(*error)};
            fields[std::string(field.name)] = *it;
        }
    }
    return DeskEvent{type, action, std::move(fields)};
}

}  // namespace workstation
