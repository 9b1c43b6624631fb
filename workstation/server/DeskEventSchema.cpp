/*
 * Turns the JSON of a posted event into a typed DeskEvent, or into the text saying why it was
 * refused, and writes a DeskEvent back to the same JSON. One table holds a rule per type and
 * action: the fields it takes and the function that builds the event. A body is matched to its
 * rule, its fields are checked and copied into a clean object, and only then does the builder run,
 * so the readers there rely on those checks instead of repeating them. The way back does not use
 * the table: names and action words there are written out again and must be kept equal to the
 * table's by hand.
 */
#include "workstation/server/DeskEventSchema.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>
#include "workstation/server/DeskEvents.h"

namespace workstation::server {

namespace {

using nlohmann::json;

// The kind picks the branch in CheckField. A new kind needs a case there, or values of that kind
// are refused as having an unknown kind.
enum class FieldKind {
    Integer,      // a JSON integer within [min, max]
    Text,         // any JSON string
    Guid,         // GUID text: 8-4-4-4-12 hex digits, no braces
    Key,          // "Enter", "Escape", or a virtual-key number within [min, max]
    Choice,       // one of the listed strings
    Name,         // a short name of letters and digits (a desk's run)
    GuidOrEmpty,  // GUID text, or "" for none
};

// Rules are written as positional braces, so the order of these members matters. A Choice rule
// must fill the two bounds before its list, as in {"value", FieldKind::Choice, true, 0, 0, {"zh",
// "en"}}. A rule that stops after the kind is a required field.
struct FieldRule {
    std::string_view name;
    FieldKind kind;
    bool required = true;
    // The bounds are read for Integer and for numeric Key values only. The maximum must not be
    // negative, because CheckInteger also compares it as an unsigned number.
    std::int64_t min = 0;
    std::int64_t max = 0;
    std::vector<std::string_view> choices = {};
};

// A type with actions has one rule per action; the fields are those the action needs, and make
// turns the fields, once they passed, into the event.
struct EventRule {
    // Views, not copies: the text must outlive the table, which the string literals used here do.
    std::string_view type;
    std::string_view action;
    std::vector<FieldRule> fields;
    // A plain function pointer, so a lambda given here cannot capture. It is called with the
    // checked copy of the fields, never with the posted body.
    DeskInput (*make)(const json& fields);
};

// The bounds are held as int64 so that one comparison in CheckInteger serves signed and unsigned
// 32-bit fields alike.
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kUInt32Max = std::numeric_limits<std::uint32_t>::max();
// Handles travel through the page's JavaScript numbers, which are exact up to 2^53 - 1.
constexpr std::int64_t kHandleMax = (std::int64_t{1} << 53) - 1;
// 86399, which is 23:59:59 (82800 + 3540 + 59); 86400 would already be the next midnight and is
// refused.
constexpr std::int64_t kLastSecondOfDay = 24 * 60 * 60 - 1;
constexpr std::int64_t kLastScrollCode = 8;  // SB_LINELEFT 0 ... SB_ENDSCROLL 8

// The shared rules from here on are copied into the event table when it is built. They must stay
// above it, since objects in one source file are initialised in the order they are written.
const FieldRule kHwnd{"hwnd", FieldKind::Integer, true, 0, kHandleMax};
const FieldRule kClip{"clip", FieldKind::Guid};
// A window's frame stays big enough to hold its caption's boxes.
constexpr std::int64_t kLargestFrame = 16384;
// Both ends are allowed: a width of 120 passes and 119 is refused.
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
// Kept apart from the list above because only the typing rule includes it. Sent with another
// event, it is left behind like any unknown field.
const FieldRule kWas{"was", FieldKind::Text, false};

// Readers of fields that passed their rule.
DeskWindowId Window(const json& fields)
{
    return fields.at("hwnd").get<DeskWindowId>();
}

// get<int> converts without a range check, so each field read this way needs a rule whose bounds
// fit in 32 bits. at() throws when the field is absent, so the field must also be a required one.
int Int(const json& fields, const char* name)
{
    return fields.at(name).get<int>();
}

std::string String(const json& fields, const char* name)
{
    return fields.at(name).get<std::string>();
}

// Absent and empty stay different: without "loaded" the result is nullopt, while "loaded": ""
// gives an optional holding "". The first says nothing about the clip, the second says there was
// none.
std::optional<std::string> OptionalString(const json& fields, const char* name)
{
    const auto it = fields.find(name);
    return it == fields.end() ? std::nullopt : std::optional<std::string>(it->get<std::string>());
}

// Any string but "Enter" is read as Escape, which is right only because CheckField has let no
// other string through.
std::variant<events::NamedKey, std::uint32_t> KeyOf(const json& value)
{
    if (value.is_string())
        return value.get_ref<const std::string&>() == "Enter" ? events::NamedKey::Enter : events::NamedKey::Escape;
    return value.get<std::uint32_t>();
}

using events::Adjust;
using events::Frame;
using events::StoryBoard;

// The action is a template argument so that each instance is an ordinary function with the
// signature make needs; a lambda capturing the action would not convert to it.
template <Frame::Action action>
DeskInput FrameSized(const json& f)
{
    return Frame{Window(f), action, Int(f, "width"), Int(f, "height")};
}

// Width and height keep their default of 0 here, and WriteFields leaves them out for these
// actions.
template <Frame::Action action>
DeskInput FrameOnly(const json& f)
{
    return Frame{Window(f), action};
}

template <Adjust::Action action>
DeskInput AdjustOnly(const json&)
{
    return Adjust{action};
}

template <StoryBoard::Action action>
DeskInput StoryBoardAct(const json&)
{
    return StoryBoard{action};
}

// FindRule takes the first match, so a pair of type and action should appear once. If one rule of
// a type has an action, the page must send an action for that type, so do not mix rules with and
// without one. The table is filled during start-up; code that runs while another source file's
// globals are being initialised cannot count on it.
const std::vector<EventRule> kEventRules = {
    {"click", "", {kHwnd}, [](const json& f) -> DeskInput { return events::Click{Window(f)}; }},
    {"text",
     "",
     {kHwnd, {"text", FieldKind::Text}, kWas},
     [](const json& f) -> DeskInput {
         return events::Text{Window(f), String(f, "text"), OptionalString(f, "was")};
     }},
    {"key",
     "",
     {kHwnd, {"key", FieldKind::Key, true, 1, 254}},
     [](const json& f) -> DeskInput {
         // The raw value is handed over because a key may be a string or a number.
         return events::Key{Window(f), KeyOf(f.at("key"))};
     }},
    {"tab",
     "",
     {kHwnd, {"index", FieldKind::Integer, true, 0, kInt32Max}},
     [](const json& f) -> DeskInput {
         return events::Tab{Window(f), Int(f, "index")};
     }},
    {"row",
     "",
     {kHwnd, {"row", FieldKind::Integer, true, -1, kInt32Max}},
     [](const json& f) -> DeskInput {
         return events::Row{Window(f), Int(f, "row")};
     }},
    {"slider",
     "",
     {kHwnd,
      {"pos", FieldKind::Integer, true, kInt32Min, kInt32Max},
      {"code", FieldKind::Integer, false, 0, kLastScrollCode}},
     [](const json& f) -> DeskInput {
         // An absent code must not become 0, since 0 is itself a valid scroll code; absence means
         // a drag to pos.
         const auto code = f.find("code");
         return events::Slider{Window(f), Int(f, "pos"),
                               code == f.end() ? std::nullopt : std::optional<int>(code->get<int>())};
     }},
    {"time",
     "",
     {kHwnd, {"seconds", FieldKind::Integer, true, 0, kLastSecondOfDay}},
     [](const json& f) -> DeskInput {
         return events::Time{Window(f), Int(f, "seconds")};
     }},
    // The date edit takes real dates only: a day the month lacks is refused below, by name.
    {"date",
     "",
     {kHwnd,
      {"year", FieldKind::Integer, true, 100, 9999},
      {"month", FieldKind::Integer, true, 1, 12},
      {"day", FieldKind::Integer, true, 1, 31}},
     [](const json& f) -> DeskInput {
         // By now the day is known to exist in that month: ValidateDeskEvent checks the calendar
         // before it calls make.
         return events::Date{Window(f), Int(f, "year"), Int(f, "month"), Int(f, "day")};
     }},
    {"close", "", {kHwnd}, [](const json& f) -> DeskInput { return events::Close{Window(f)}; }},
    // A top-level window's frame: its size by the border (the window's outer size), maximised
    // over the page's area for windows (its size), minimised, restored.
    {"frame", "size", {kHwnd, kFrameWidth, kFrameHeight}, FrameSized<Frame::Action::Size>},
    {"frame", "maximize", {kHwnd, kFrameWidth, kFrameHeight}, FrameSized<Frame::Action::Maximize>},
    {"frame", "minimize", {kHwnd}, FrameOnly<Frame::Action::Minimize>},
    {"frame", "restore", {kHwnd}, FrameOnly<Frame::Action::Restore>},
    {"show", "", {kHwnd}, [](const json& f) -> DeskInput { return events::Show{Window(f)}; }},
    {"drop", "", {kClip}, [](const json& f) -> DeskInput { return events::Drop{String(f, "clip")}; }},
    {"view", "", {kClip}, [](const json& f) -> DeskInput { return events::View{String(f, "clip")}; }},
    {"adjust",
     "seek",
     {{"frame", FieldKind::Integer, true, 0, kInt32Max}},
     [](const json& f) -> DeskInput {
         return Adjust{Adjust::Action::Seek, Int(f, "frame"), 0};
     }},
    {"adjust",
     "step",
     {{"frames", FieldKind::Integer, true, kInt32Min, kInt32Max}},
     [](const json& f) -> DeskInput {
         // The frame count may be negative, down to the 32-bit minimum; the 0 before it fills the
         // member that belongs to seeking.
         return Adjust{Adjust::Action::Step, 0, Int(f, "frames")};
     }},
    {"adjust", "markIn", {}, AdjustOnly<Adjust::Action::MarkIn>},
    {"adjust", "markOut", {}, AdjustOnly<Adjust::Action::MarkOut>},
    {"adjust", "clear", {}, AdjustOnly<Adjust::Action::Clear>},
    {"answer", "", {}, [](const json&) -> DeskInput { return events::Answer{}; }},
    {"standard",
     "",
     {{"value", FieldKind::Integer, true, 0, kUInt32Max}},
     [](const json& f) -> DeskInput { return events::Standard{f.at("value").get<std::uint32_t>()}; }},
    {"language",
     "",
     {{"value", FieldKind::Choice, true, 0, 0, {"zh", "en"}}},
     [](const json& f) -> DeskInput { return events::Language{f.at("value") == "en"}; }},
    {"editing",
     "",
     {kClip, {"edits", FieldKind::Choice, true, 0, 0, {"unsaved", "none"}}},
     [](const json& f) -> DeskInput {
         // Comparing with one word is enough, as the Choice rule leaves "none" as the only other
         // value.
         return events::Editing{String(f, "clip"), f.at("edits") == "unsaved"};
     }},
    {"storyboard", "openFrame", {}, StoryBoardAct<StoryBoard::Action::OpenFrame>},
    {"storyboard", "closeFrame", {}, StoryBoardAct<StoryBoard::Action::CloseFrame>},
    {"storyboard", "createBoard", {}, StoryBoardAct<StoryBoard::Action::CreateBoard>},
    {"storyboard", "removeBoard", {}, StoryBoardAct<StoryBoard::Action::RemoveBoard>},
};

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// Checks the form only. Upper and lower case digits both pass, and the text goes on in the case it
// was sent.
bool IsGuidText(const std::string& text)
{
    // 32 digits and 4 hyphens. The hyphens fall at 8, 13, 18 and 23, after groups of 8, 4, 4 and 4
    // digits.
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        // The cast matters: isxdigit is undefined for a negative char, which a byte above 127 can
        // be where char is signed.
        if (hyphenPlace ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

// Returns the error text, or nullopt when the value passes, as do the other checks here.
std::optional<std::string> CheckInteger(const FieldRule& rule, const json& value)
{
    const std::string name = Quoted(rule.name);
    // The number's JSON form counts, not only its value: 5 passes, while 5.0 is parsed as floating
    // point and is refused.
    if (!value.is_number_integer())
        return "field " + name + " must be an integer";
    // A value beyond int64 arrives as unsigned; it is out of every range here.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(rule.max))
        return "field " + name + " must be between " + std::to_string(rule.min) + " and " + std::to_string(rule.max);
    // Must come after the unsigned test. Read as int64, 18446744073709551615 would turn into -1
    // and pass as a row, whose minimum is -1.
    const auto number = value.get<std::int64_t>();
    if (number < rule.min || number > rule.max)
        return "field " + name + " must be between " + std::to_string(rule.min) + " and " + std::to_string(rule.max);
    return std::nullopt;
}

std::optional<std::string> CheckField(const FieldRule& rule, const json& value)
{
    const std::string name = Quoted(rule.name);
    // Each case returns, so no case runs on into the next.
    switch (rule.kind) {
    case FieldKind::Integer: return CheckInteger(rule, value);
    case FieldKind::Text:
        if (!value.is_string())
            return "field " + name + " must be a string";
        return std::nullopt;
    case FieldKind::Guid:
        if (!value.is_string() || !IsGuidText(value.get<std::string>()))
            return "field " + name + " must be GUID text (8-4-4-4-12 hex digits)";
        return std::nullopt;
    case FieldKind::GuidOrEmpty:
        if (!value.is_string() ||
            (!value.get_ref<const std::string&>().empty() && !IsGuidText(value.get<std::string>())))
            return "field " + name + " must be GUID text (8-4-4-4-12 hex digits) or empty";
        return std::nullopt;
    case FieldKind::Name:
        // The type is tested first because get_ref throws on a value that is not a string. The
        // length is counted in bytes, which equals characters here, as the allowed set is plain
        // ASCII.
        if (!value.is_string() || value.get_ref<const std::string&>().size() > 64 ||
            value.get_ref<const std::string&>().find_first_not_of(
                "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-") != std::string::npos)
            return "field " + name + " must be a name of at most 64 letters, digits and '-'";
        return std::nullopt;
    case FieldKind::Key:
        // A string must be one of the two names; digits in quotes such as "13" are refused, and a
        // virtual-key number has to come as a JSON integer.
        if (value.is_string()) {
            const auto& key = value.get_ref<const std::string&>();
            if (key == "Enter" || key == "Escape")
                return std::nullopt;
            return "field " + name + " must be \"Enter\", \"Escape\" or a virtual-key number";
        }
        return CheckInteger(rule, value);
    case FieldKind::Choice:
        // A value that is not a string skips the loop and gets the same answer as an unlisted
        // word.
        if (value.is_string())
            for (std::string_view choice : rule.choices)
                if (value.get_ref<const std::string&>() == choice)
                    return std::nullopt;
        {
            // Built from the rule itself, so the message follows the table: for the language it
            // ends in "zh", "en".
            std::string list;
            for (std::string_view choice : rule.choices)
                list += (list.empty() ? "" : ", ") + Quoted(choice);
            return "field " + name + " must be one of " + list;
        }
    }
    // Reached only by a kind that has no case above.
    return "field " + name + " has an unknown kind";
}

bool IsLeapYear(std::int64_t year)
{
    // 2000 is a leap year, being divisible by 400; 1900 is not, being divisible by 100 but not by
    // 400.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// A 30 February would reach the dialog as no date and be stored as an invalid event time.
std::optional<std::string> CheckCalendarDate(const json& fields)
{
    // Days per month in a common year, January at index 0.
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const auto year = fields.at("year").get<std::int64_t>();
    const auto month = fields.at("month").get<std::int64_t>();
    const auto day = fields.at("day").get<std::int64_t>();
    // The index is in bounds only because the month has already passed its 1 to 12 rule. For
    // February 2024 this gives 28 + 1 = 29, for February 2023 it gives 28.
    const int last = kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
    if (day > last)
        return "no day " + std::to_string(day) + " in month " + std::to_string(month) + " of " + std::to_string(year);
    return std::nullopt;
}

// The pointer leads into the constant table and stays valid while the program runs. Names are
// compared exactly, case included. Null means no rule has this pair.
const EventRule* FindRule(std::string_view type, std::string_view action)
{
    for (const EventRule& rule : kEventRules)
        if (rule.type == type && rule.action == action)
            return &rule;
    return nullptr;
}

// Decides whether the page must send an action at all, so that a type without actions never fails
// for lacking one.
bool TypeHasActions(std::string_view type)
{
    for (const EventRule& rule : kEventRules)
        if (rule.type == type && !rule.action.empty())
            return true;
    return false;
}

// Asked before the action is looked at, so that an unknown type is reported as such and not as an
// unknown action.
bool TypeExists(std::string_view type)
{
    for (const EventRule& rule : kEventRules)
        if (rule.type == type)
            return true;
    return false;
}

}  // namespace

// Stops at the first error, so the page hears of one fault at a time. The body is only read; the
// event is built from a separate copy of the fields.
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

    // Stays empty for a type without actions, which is what its rule holds. An "action" sent with
    // such a type is ignored.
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
    // The event's own fields are checked before the shared optional ones, so an error in its own
    // fields is the one reported when both are wrong.
    for (const std::vector<FieldRule>* rules : {&rule->fields, &kMadeAgainst}) {
        for (const FieldRule& field : *rules) {
            const auto it = body.find(field.name);
            // A null counts as absent: an optional field is skipped, a required one is reported
            // missing. No null therefore reaches the copy, where the readers would throw on it.
            if (it == body.end() || it->is_null()) {
                if (field.required)
                    return SchemaError{"field " + Quoted(field.name) + " is missing"};
                continue;
            }
            if (auto error = CheckField(field, *it))
                return SchemaError{std::move(*error)};
            // Copied only after its check, so whatever is in this object has passed its rule.
            fields[std::string(field.name)] = *it;
        }
    }
    // Needs year, month and day together, so it has to wait until the loop has checked each of
    // them by itself.
    if (type == "date")
        if (auto error = CheckCalendarDate(fields))
            return SchemaError{std::move(*error)};
    DeskMadeAgainst against;
    // The rule's minimum of 0 makes the unsigned read exact.
    if (const auto since = fields.find("since"); since != fields.end())
        against.since = since->get<std::uint64_t>();
    against.desk = OptionalString(fields, "desk");
    against.page = OptionalString(fields, "page");
    against.loaded = OptionalString(fields, "loaded");
    // Every required field is present here, so the at() calls in the builders find what they ask
    // for.
    return DeskEvent{rule->make(fields), std::move(against)};
}

// Reads the name from the struct itself, so each type in DeskInput needs a kType. The view points
// at a constant and outlives the input.
std::string_view DeskEventType(const DeskInput& input)
{
    return std::visit([](const auto& event) { return std::decay_t<decltype(event)>::kType; }, input);
}

namespace {

// These words must equal the actions in the event table, or the JSON written from an event would
// be refused when checked again. The same holds for the two overloads below.
std::string_view ActionName(Frame::Action action)
{
    switch (action) {
    case Frame::Action::Size: return "size";
    case Frame::Action::Maximize: return "maximize";
    case Frame::Action::Minimize: return "minimize";
    case Frame::Action::Restore: return "restore";
    }
    // For a value outside the enumerators. With no default label in the switch, a compiler that
    // warns about unhandled enumerators can point out a newly added action.
    return "";
}

std::string_view ActionName(Adjust::Action action)
{
    switch (action) {
    case Adjust::Action::Seek: return "seek";
    case Adjust::Action::Step: return "step";
    case Adjust::Action::MarkIn: return "markIn";
    case Adjust::Action::MarkOut: return "markOut";
    case Adjust::Action::Clear: return "clear";
    }
    return "";
}

std::string_view ActionName(StoryBoard::Action action)
{
    switch (action) {
    case StoryBoard::Action::OpenFrame: return "openFrame";
    case StoryBoard::Action::CloseFrame: return "closeFrame";
    case StoryBoard::Action::CreateBoard: return "createBoard";
    case StoryBoard::Action::RemoveBoard: return "removeBoard";
    }
    return "";
}

// Joins several lambdas into one object whose call operator is overloaded on the event type, as
// std::visit needs. No catch-all is among those passed below, so an event type without its own
// lambda does not compile.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// Lets Overloaded{...} take its template arguments from the lambdas, whose types have no names to
// write out.
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

// Adds the event's own fields to an object that already holds its type. Field names must match
// those in the event table.
void WriteFields(const DeskInput& input, json& out)
{
    std::visit(Overloaded{
                   [&](const events::Click& e) { out["hwnd"] = e.hwnd; },
                   [&](const events::Text& e) {
                       out["hwnd"] = e.hwnd;
                       out["text"] = e.text;
                       if (e.was)
                           out["was"] = *e.was;
                   },
                   [&](const events::Key& e) {
                       out["hwnd"] = e.hwnd;
                       // The mirror of KeyOf: a named key goes out as its word, any other as its
                       // number, so a virtual-key code of 13 stays 13 and does not become "Enter".
                       if (const auto* named = std::get_if<events::NamedKey>(&e.key))
                           out["key"] = *named == events::NamedKey::Enter ? "Enter" : "Escape";
                       else
                           out["key"] = std::get<std::uint32_t>(e.key);
                   },
                   [&](const events::Tab& e) {
                       out["hwnd"] = e.hwnd;
                       out["index"] = e.index;
                   },
                   [&](const events::Row& e) {
                       out["hwnd"] = e.hwnd;
                       out["row"] = e.row;
                   },
                   [&](const events::Slider& e) {
                       out["hwnd"] = e.hwnd;
                       out["pos"] = e.pos;
                       // Written only when set, so that a drag comes back as a drag and not as
                       // scroll code 0.
                       if (e.code)
                           out["code"] = *e.code;
                   },
                   [&](const events::Time& e) {
                       out["hwnd"] = e.hwnd;
                       out["seconds"] = e.seconds;
                   },
                   [&](const events::Date& e) {
                       out["hwnd"] = e.hwnd;
                       out["year"] = e.year;
                       out["month"] = e.month;
                       out["day"] = e.day;
                   },
                   [&](const events::Close& e) { out["hwnd"] = e.hwnd; },
                   [&](const Frame& e) {
                       out["action"] = ActionName(e.action);
                       out["hwnd"] = e.hwnd;
                       // Only these two rules take a size; for the others the members are just
                       // their defaults.
                       if (e.action == Frame::Action::Size || e.action == Frame::Action::Maximize) {
                           out["width"] = e.width;
                           out["height"] = e.height;
                       }
                   },
                   [&](const events::Show& e) { out["hwnd"] = e.hwnd; },
                   [&](const events::Drop& e) { out["clip"] = e.clip; },
                   [&](const events::View& e) { out["clip"] = e.clip; },
                   [&](const Adjust& e) {
                       out["action"] = ActionName(e.action);
                       // Seeking and stepping use separate fields, "frame" for a position and
                       // "frames" for a distance; the mark and clear actions write neither.
                       if (e.action == Adjust::Action::Seek)
                           out["frame"] = e.frame;
                       if (e.action == Adjust::Action::Step)
                           out["frames"] = e.frames;
                   },
                   [&](const events::Answer&) {},
                   [&](const events::Standard& e) { out["value"] = e.value; },
                   [&](const events::Language& e) { out["value"] = e.english ? "en" : "zh"; },
                   [&](const events::Editing& e) {
                       out["clip"] = e.clip;
                       out["edits"] = e.unsaved ? "unsaved" : "none";
                   },
                   [&](const StoryBoard& e) { out["action"] = ActionName(e.action); },
               },
               input);
}

}  // namespace

// Optional values that are not set leave their key out instead of writing null. A "loaded" that is
// set but empty is written as "", so it is still told apart from an absent one when read back.
json DeskEventJson(const DeskEvent& event)
{
    json out = json::object();
    out["type"] = DeskEventType(event.input);
    WriteFields(event.input, out);
    if (event.against.since)
        out["since"] = *event.against.since;
    if (event.against.desk)
        out["desk"] = *event.against.desk;
    if (event.against.page)
        out["page"] = *event.against.page;
    if (event.against.loaded)
        out["loaded"] = *event.against.loaded;
    return out;
}

}  // namespace workstation::server
