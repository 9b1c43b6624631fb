/*
 * Checks how event JSON is turned into typed events, with tables of bodies run through
 * ValidateDeskEvent. The result holds either a DeskEvent or a SchemaError, and ErrorOf reduces it
 * to a string so that acceptance and refusal can be compared alike. Two tests go through accepted
 * bodies and through refused ones with their exact messages; the other two look into the typed
 * event and write it back with DeskEventJson. The tests share only constants and a helper without
 * state, so they can run in any order.
 */
#include "workstation/server/DeskEventSchema.h"

#include <gtest/gtest.h>

#include <string>

using nlohmann::json;
using workstation::server::DeskEvent;
using workstation::server::DeskEventJson;
using workstation::server::SchemaError;
using workstation::server::ValidateDeskEvent;

namespace {

// In capitals, without braces. The accepted events include the same GUID in small letters, and the
// refused ones include it in braces.
constexpr const char* kGuid = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

// An empty string means the body was accepted: get_if gives null when the result holds an event.
// This works as long as a refusal has a message, which the table of refusals checks by naming one
// for every case.
std::string ErrorOf(const json& body)
{
    const auto checked = workstation::server::ValidateDeskEvent(body);
    if (const auto* error = std::get_if<workstation::server::SchemaError>(&checked))
        return error->error;
    return "";
}

}  // namespace

// The table is written by hand and nothing here derives it from the schema, so a new event type or
// action goes unnoticed until it gets rows here and in the tables below.
TEST(DeskEventSchema, AcceptsEveryEventOfTheApi)
{
    // Several rows sit on the edge of a range: row -1, second 86399 as the last of a day (24 *
    // 3600 - 1), a frame of 120 by 60, and standard 4294967295, the largest unsigned 32-bit value.
    // 29 February 2000 is there because a year divisible by 400 is a leap year. The slider appears
    // with and without its code, which is optional, and an empty text is still a text.
    const json events[] = {
        {{"type", "click"}, {"hwnd", 7}},
        {{"type", "text"}, {"hwnd", 7}, {"text", "北京 \"新闻\"\n"}},
        {{"type", "text"}, {"hwnd", 7}, {"text", ""}},
        {{"type", "key"}, {"hwnd", 7}, {"key", "Enter"}},
        {{"type", "key"}, {"hwnd", 7}, {"key", "Escape"}},
        {{"type", "key"}, {"hwnd", 7}, {"key", 46}},
        {{"type", "tab"}, {"hwnd", 7}, {"index", 2}},
        {{"type", "row"}, {"hwnd", 7}, {"row", 0}},
        {{"type", "row"}, {"hwnd", 7}, {"row", -1}},
        {{"type", "slider"}, {"hwnd", 7}, {"pos", 877}},
        {{"type", "slider"}, {"hwnd", 7}, {"pos", -5}, {"code", 5}},
        {{"type", "time"}, {"hwnd", 7}, {"seconds", 0}},
        {{"type", "time"}, {"hwnd", 7}, {"seconds", 86399}},
        {{"type", "date"}, {"hwnd", 7}, {"year", 2007}, {"month", 7}, {"day", 23}},
        {{"type", "date"}, {"hwnd", 7}, {"year", 2000}, {"month", 2}, {"day", 29}},
        {{"type", "date"}, {"hwnd", 7}, {"year", 2026}, {"month", 4}, {"day", 30}},
        {{"type", "date"}, {"hwnd", 7}, {"year", 2026}, {"month", 12}, {"day", 31}},
        {{"type", "close"}, {"hwnd", 7}},
        {{"type", "show"}, {"hwnd", 7}},
        {{"type", "frame"}, {"action", "size"}, {"hwnd", 7}, {"width", 900}, {"height", 700}},
        {{"type", "frame"}, {"action", "size"}, {"hwnd", 7}, {"width", 120}, {"height", 60}},
        {{"type", "frame"}, {"action", "maximize"}, {"hwnd", 7}, {"width", 1600}, {"height", 900}},
        {{"type", "frame"}, {"action", "minimize"}, {"hwnd", 7}},
        {{"type", "frame"}, {"action", "restore"}, {"hwnd", 7}},
        {{"type", "drop"}, {"clip", kGuid}},
        {{"type", "drop"}, {"clip", "6f9619ff-8b86-d011-b42d-00c04fc964ff"}},
        {{"type", "view"}, {"clip", kGuid}},
        {{"type", "adjust"}, {"action", "seek"}, {"frame", 100}},
        {{"type", "adjust"}, {"action", "step"}, {"frames", -25}},
        {{"type", "adjust"}, {"action", "markIn"}},
        {{"type", "adjust"}, {"action", "markOut"}},
        {{"type", "adjust"}, {"action", "clear"}},
        {{"type", "answer"}},
        {{"type", "standard"}, {"value", 1}},
        {{"type", "standard"}, {"value", 4294967295u}},
        {{"type", "language"}, {"value", "en"}},
        {{"type", "editing"}, {"clip", kGuid}, {"edits", "unsaved"}},
        {{"type", "editing"}, {"clip", kGuid}, {"edits", "none"}},
        {{"type", "storyboard"}, {"action", "openFrame"}},
        {{"type", "storyboard"}, {"action", "closeFrame"}},
        {{"type", "storyboard"}, {"action", "createBoard"}},
        {{"type", "storyboard"}, {"action", "removeBoard"}},
    };
    for (const json& event : events)
        EXPECT_EQ(ErrorOf(event), "") << event.dump();
}

// Messages are compared in full, so rewording one in the validator means changing it here as well.
// Each body is expected to give a single message, even where more could be said of it.
TEST(DeskEventSchema, RefusesUnknownEventsAndWrongFields)
{
    struct Case {
        json body;
        const char* error;
    };
    // A null field counts as missing. 9007199254740991 is 2^53 - 1, up to which a double holds
    // every integer exactly; 18446744073709551615 fits only an unsigned 64-bit integer and must be
    // reported as out of range, not as a wrong type. Day 32 fails the plain range of 1 to 31,
    // while 30 February passes that and fails the calendar. 1900 is no leap year, being divisible
    // by 100 but not by 400. The GUID without its first hyphen has a digit too many at the end, so
    // it is 36 characters long like a right one.
    const Case cases[] = {
        {json::array({1, 2}), "an event must be a JSON object"},
        {"click", "an event must be a JSON object"},
        {nullptr, "an event must be a JSON object"},
        {json::object(), "field \"type\" must be a string naming the event"},
        {{{"type", 3}}, "field \"type\" must be a string naming the event"},
        {{{"type", "explode"}}, "unknown event type \"explode\""},
        {{{"type", "Click"}, {"hwnd", 1}}, "unknown event type \"Click\""},
        {{{"type", "click"}}, "field \"hwnd\" is missing"},
        {{{"type", "click"}, {"hwnd", nullptr}}, "field \"hwnd\" is missing"},
        {{{"type", "click"}, {"hwnd", "7"}}, "field \"hwnd\" must be an integer"},
        {{{"type", "click"}, {"hwnd", 7.5}}, "field \"hwnd\" must be an integer"},
        {{{"type", "click"}, {"hwnd", true}}, "field \"hwnd\" must be an integer"},
        {{{"type", "click"}, {"hwnd", -1}}, "field \"hwnd\" must be between 0 and 9007199254740991"},
        {{{"type", "click"}, {"hwnd", 18446744073709551615u}}, "field \"hwnd\" must be between 0 and 9007199254740991"},
        {{{"type", "text"}, {"hwnd", 7}, {"text", 5}}, "field \"text\" must be a string"},
        {{{"type", "text"}, {"hwnd", 7}, {"text", json::array()}}, "field \"text\" must be a string"},
        {{{"type", "key"}, {"hwnd", 7}, {"key", "Tab"}},
         "field \"key\" must be \"Enter\", \"Escape\" or a virtual-key number"},
        {{{"type", "key"}, {"hwnd", 7}, {"key", 300}}, "field \"key\" must be between 1 and 254"},
        {{{"type", "tab"}, {"hwnd", 7}, {"index", -1}}, "field \"index\" must be between 0 and 2147483647"},
        {{{"type", "row"}, {"hwnd", 7}, {"row", -2}}, "field \"row\" must be between -1 and 2147483647"},
        {{{"type", "slider"}, {"hwnd", 7}, {"pos", 2147483648ll}},
         "field \"pos\" must be between -2147483648 and 2147483647"},
        {{{"type", "slider"}, {"hwnd", 7}, {"pos", 1}, {"code", 9}}, "field \"code\" must be between 0 and 8"},
        {{{"type", "time"}, {"hwnd", 7}, {"seconds", 86400}}, "field \"seconds\" must be between 0 and 86399"},
        {{{"type", "date"}, {"hwnd", 7}, {"year", 2007}, {"month", 13}, {"day", 1}},
         "field \"month\" must be between 1 and 12"},
        {{{"type", "date"}, {"hwnd", 7}, {"year", 2007}, {"month", 2}, {"day", 32}},
         "field \"day\" must be between 1 and 31"},
        {{{"type", "date"}, {"hwnd", 7}, {"year", 2026}, {"month", 2}, {"day", 30}}, "no day 30 in month 2 of 2026"},
        {{{"type", "date"}, {"hwnd", 7}, {"year", 1900}, {"month", 2}, {"day", 29}}, "no day 29 in month 2 of 1900"},
        {{{"type", "date"}, {"hwnd", 7}, {"year", 2026}, {"month", 4}, {"day", 31}}, "no day 31 in month 4 of 2026"},
        {{{"type", "date"}, {"hwnd", 7}, {"year", 99}, {"month", 2}, {"day", 1}},
         "field \"year\" must be between 100 and 9999"},
        {{{"type", "date"}, {"hwnd", 7}, {"year", 2007}, {"month", 4}}, "field \"day\" is missing"},
        {{{"type", "frame"}, {"hwnd", 7}}, "field \"action\" must be a string for \"frame\""},
        {{{"type", "frame"}, {"action", "shade"}, {"hwnd", 7}}, "unknown frame action \"shade\""},
        {{{"type", "frame"}, {"action", "size"}, {"hwnd", 7}, {"width", 119}, {"height", 300}},
         "field \"width\" must be between 120 and 16384"},
        {{{"type", "frame"}, {"action", "size"}, {"hwnd", 7}, {"width", 500}, {"height", 16385}},
         "field \"height\" must be between 60 and 16384"},
        {{{"type", "frame"}, {"action", "maximize"}, {"hwnd", 7}}, "field \"width\" is missing"},
        {{{"type", "drop"}, {"clip", "{6F9619FF-8B86-D011-B42D-00C04FC964FF}"}},
         "field \"clip\" must be GUID text (8-4-4-4-12 hex digits)"},
        {{{"type", "drop"}, {"clip", "6F9619FF-8B86-D011-B42D-00C04FC964FG"}},
         "field \"clip\" must be GUID text (8-4-4-4-12 hex digits)"},
        {{{"type", "drop"}, {"clip", "6F9619FF8B86-D011-B42D-00C04FC964FF0"}},
         "field \"clip\" must be GUID text (8-4-4-4-12 hex digits)"},
        {{{"type", "view"}, {"clip", 12}}, "field \"clip\" must be GUID text (8-4-4-4-12 hex digits)"},
        {{{"type", "adjust"}}, "field \"action\" must be a string for \"adjust\""},
        {{{"type", "adjust"}, {"action", "rewind"}}, "unknown adjust action \"rewind\""},
        {{{"type", "adjust"}, {"action", "seek"}}, "field \"frame\" is missing"},
        {{{"type", "adjust"}, {"action", "seek"}, {"frame", -1}}, "field \"frame\" must be between 0 and 2147483647"},
        {{{"type", "adjust"}, {"action", "step"}, {"frame", 1}}, "field \"frames\" is missing"},
        {{{"type", "standard"}, {"value", "PAL"}}, "field \"value\" must be an integer"},
        {{{"type", "standard"}, {"value", 4294967296ll}}, "field \"value\" must be between 0 and 4294967295"},
        {{{"type", "language"}, {"value", "fr"}}, "field \"value\" must be one of \"zh\", \"en\""},
        {{{"type", "editing"}, {"clip", kGuid}}, "field \"edits\" is missing"},
        {{{"type", "editing"}, {"clip", kGuid}, {"edits", "saved"}},
         "field \"edits\" must be one of \"unsaved\", \"none\""},
        {{{"type", "editing"}, {"edits", "none"}}, "field \"clip\" is missing"},
        {{{"type", "storyboard"}, {"action", 1}}, "field \"action\" must be a string for \"storyboard\""},
        {{{"type", "storyboard"}, {"action", "burn"}}, "unknown storyboard action \"burn\""},
    };
    // The body is printed with a failure, since the cases have no names.
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf(c.body), c.error) << c.body.dump();
}

TEST(DeskEventSchema, PassesOnOnlyTheFieldsTheEventUses)
{
    namespace events = workstation::server::events;
    // A valid slider with three fields it has no use for. "action" is the telling one: other
    // events need it and would refuse the value "no", but for a slider it must be neither checked
    // nor passed on.
    const json body = {{"type", "slider"}, {"hwnd", 9},      {"pos", 3},
                       {"extra", "x"},     {"action", "no"}, {"nested", {{"a", {1, 2}}}}};
    const auto checked = workstation::server::ValidateDeskEvent(body);
    // std::get throws when the other alternative is held, so the test stops here with a plain
    // failure instead.
    ASSERT_TRUE(std::holds_alternative<workstation::server::DeskEvent>(checked));
    const workstation::server::DeskEvent& event = std::get<DeskEvent>(checked);
    // The code left out has to stay nullopt and not become 0, because 0 is itself a valid code in
    // the range 0 to 8. The empty braces are the part that says what the event was made against.
    EXPECT_EQ(event, (workstation::server::DeskEvent{workstation::server::events::Slider{9, 3, std::nullopt}, {}}));
    // The JSON is made from the typed event alone, so the unused fields are gone, and the missing
    // code is left out rather than written as null.
    EXPECT_EQ(workstation::server::DeskEventJson(event), (json{{"type", "slider"}, {"hwnd", 9}, {"pos", 3}}));

    // Adjust has a place for both numbers: "frame" is the position a seek goes to, and "frames" is
    // the signed count of a step. A step fills the second and leaves the first at 0.
    const auto adjust = ValidateDeskEvent({{"type", "adjust"}, {"action", "step"}, {"frames", -2}});
    ASSERT_TRUE(std::holds_alternative<workstation::server::DeskEvent>(adjust));
    EXPECT_EQ(std::get<workstation::server::DeskEvent>(adjust).input,
              (workstation::server::DeskInput{
                  workstation::server::events::Adjust{workstation::server::events::Adjust::Action::Step, 0, -2}}));
}

// Each event's fields as its struct holds them, and what it was made against.
TEST(DeskEventSchema, GivesEachEventItsTypedFields)
{
    namespace events = workstation::server::events;
    using workstation::server::DeskInput;
    using workstation::server::DeskMadeAgainst;
    // One row gives both directions: the body must yield this input, and the event made from it
    // must yield the body again.
    struct Case {
        json body;
        workstation::server::DeskInput input;
    };
    // Where JSON and struct differ in form, a row shows the mapping: "en" becomes true and "zh"
    // false, "unsaved" true and "none" false. A key is either a named one or a number, and the
    // explicit uint32_t picks the number. "was" is optional for a text and stays nullopt when
    // absent, unlike an empty text. The hwnd of the close event is the largest allowed, 2^53 - 1.
    // Minimize and restore give no sizes, so these keep the struct's defaults.
    const Case cases[] = {
        {{{"type", "click"}, {"hwnd", 7}}, workstation::server::events::Click{7}},
        {{{"type", "text"}, {"hwnd", 7}, {"text", "新闻"}, {"was", "旧"}}, events::Text{7, "新闻", "旧"}},
        {{{"type", "text"}, {"hwnd", 7}, {"text", ""}}, events::Text{7, "", std::nullopt}},
        {{{"type", "key"}, {"hwnd", 7}, {"key", "Enter"}}, events::Key{7, events::NamedKey::Enter}},
        {{{"type", "key"}, {"hwnd", 7}, {"key", "Escape"}}, events::Key{7, events::NamedKey::Escape}},
        {{{"type", "key"}, {"hwnd", 7}, {"key", 46}}, events::Key{7, std::uint32_t{46}}},
        {{{"type", "tab"}, {"hwnd", 7}, {"index", 2}}, events::Tab{7, 2}},
        {{{"type", "row"}, {"hwnd", 7}, {"row", -1}}, events::Row{7, -1}},
        {{{"type", "slider"}, {"hwnd", 7}, {"pos", -5}, {"code", 5}}, events::Slider{7, -5, 5}},
        {{{"type", "time"}, {"hwnd", 7}, {"seconds", 86399}}, events::Time{7, 86399}},
        {{{"type", "date"}, {"hwnd", 7}, {"year", 2024}, {"month", 2}, {"day", 29}}, events::Date{7, 2024, 2, 29}},
        {{{"type", "close"}, {"hwnd", (std::int64_t{1} << 53) - 1}}, events::Close{(std::uint64_t{1} << 53) - 1}},
        {{{"type", "frame"}, {"action", "size"}, {"hwnd", 7}, {"width", 640}, {"height", 480}},
         events::Frame{7, events::Frame::Action::Size, 640, 480}},
        {{{"type", "frame"}, {"action", "maximize"}, {"hwnd", 7}, {"width", 120}, {"height", 60}},
         events::Frame{7, events::Frame::Action::Maximize, 120, 60}},
        {{{"type", "frame"}, {"action", "minimize"}, {"hwnd", 7}}, events::Frame{7, events::Frame::Action::Minimize}},
        {{{"type", "frame"}, {"action", "restore"}, {"hwnd", 7}}, events::Frame{7, events::Frame::Action::Restore}},
        {{{"type", "show"}, {"hwnd", 7}}, events::Show{7}},
        {{{"type", "drop"}, {"clip", kGuid}}, events::Drop{kGuid}},
        {{{"type", "view"}, {"clip", kGuid}}, events::View{kGuid}},
        {{{"type", "adjust"}, {"action", "seek"}, {"frame", 12}}, events::Adjust{events::Adjust::Action::Seek, 12, 0}},
        {{{"type", "adjust"}, {"action", "markIn"}}, events::Adjust{events::Adjust::Action::MarkIn}},
        {{{"type", "adjust"}, {"action", "markOut"}}, events::Adjust{events::Adjust::Action::MarkOut}},
        {{{"type", "adjust"}, {"action", "clear"}}, events::Adjust{events::Adjust::Action::Clear}},
        {{{"type", "answer"}}, events::Answer{}},
        {{{"type", "standard"}, {"value", 4294967295u}}, events::Standard{4294967295u}},
        {{{"type", "language"}, {"value", "en"}}, events::Language{true}},
        {{{"type", "language"}, {"value", "zh"}}, events::Language{false}},
        {{{"type", "editing"}, {"clip", kGuid}, {"edits", "unsaved"}}, events::Editing{kGuid, true}},
        {{{"type", "editing"}, {"clip", kGuid}, {"edits", "none"}}, events::Editing{kGuid, false}},
        {{{"type", "storyboard"}, {"action", "openFrame"}}, events::StoryBoard{events::StoryBoard::Action::OpenFrame}},
        {{{"type", "storyboard"}, {"action", "closeFrame"}},
         events::StoryBoard{events::StoryBoard::Action::CloseFrame}},
        {{{"type", "storyboard"}, {"action", "createBoard"}},
         events::StoryBoard{events::StoryBoard::Action::CreateBoard}},
        {{{"type", "storyboard"}, {"action", "removeBoard"}},
         events::StoryBoard{events::StoryBoard::Action::RemoveBoard}},
    };
    for (const Case& c : cases) {
        const auto checked = ValidateDeskEvent(c.body);
        // Ends the test at the first refused body, so the rows after it are not tried.
        ASSERT_TRUE(std::holds_alternative<DeskEvent>(checked)) << c.body.dump();
        const DeskEvent& event = std::get<DeskEvent>(checked);
        EXPECT_EQ(event.input, c.input) << c.body.dump();
        // None of these bodies has "since", "desk", "page" or "loaded", and their absence has to
        // leave this part at its defaults.
        EXPECT_EQ(event.against, DeskMadeAgainst{}) << c.body.dump();
        // Written back, the event is the body it came from.
        EXPECT_EQ(DeskEventJson(event), c.body) << c.body.dump();
    }

    // The four fields beside type and clip say what the event was made against. They are the same
    // for the event whatever its type needs, so they end up in a part of their own next to the
    // input. "loaded" is empty on purpose.
    json against = {{"type", "drop"}, {"clip", kGuid}, {"since", 41},
                    {"desk", "a1b2"}, {"page", "p-9"}, {"loaded", ""}};
    const auto made = workstation::server::ValidateDeskEvent(against);
    ASSERT_TRUE(std::holds_alternative<DeskEvent>(made));
    // In the order since, desk, page, loaded.
    EXPECT_EQ(std::get<DeskEvent>(made).against, (DeskMadeAgainst{41, "a1b2", "p-9", ""}));
    // The empty "loaded" has to be written back, whereas the events above came without the field
    // and must not gain it: given but empty is not the same as absent.
    EXPECT_EQ(DeskEventJson(std::get<DeskEvent>(made)), against);
}
